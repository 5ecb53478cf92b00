#include "convert/Creator.h"

#include "core/RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace {

bool isComplete(const QByteArray &encoded, const QByteArray &format)
{
    if (format != "jpeg")
        return true;
    // The end-of-image marker, perhaps followed by a little padding.
    return encoded.right(64).contains("\xFF\xD9");
}

} // namespace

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
    // The header tells whether this is a picture at all; decoding a 300 dpi
    // page would cost more than the rest of the entry put together. A JPEG
    // cut short loses its end marker, which is checked instead, so the printer
    // never gets a page it cannot draw.
    if (format.isEmpty() || !reader.size().isValid() || !isComplete(encoded, format))
        throw RuntimeError(u"Invalid picture"_s);
    m_encoded = encoded;
    m_format = format;
}
