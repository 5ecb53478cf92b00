#include "convert/Creator.h"

#include "platform/RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;

void Creator::loadPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw RuntimeError(file.error() == QFileDevice::OpenError && !file.exists()
                               ? u"File not found"_s
                               : u"Permission denied"_s);
    }
    const QByteArray encoded = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RuntimeError(u"Device I/O error"_s);

    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // Decoding the whole picture, not just its header, catches a file whose
    // header promises a picture that is not there; the printer would
    // otherwise get a page it cannot draw.
    if (format.isEmpty() || reader.read().isNull())
        throw RuntimeError(u"Invalid picture"_s);
    m_encoded = encoded;
    m_format = format;
}
