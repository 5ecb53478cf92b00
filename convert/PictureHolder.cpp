// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PictureHolder.h"

#include "platform/RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool isComplete(const QByteArray &encoded, const QByteArray &format)
{
    // The end-of-image marker, perhaps followed by a little padding.
    if (format == "jpeg")
        return encoded.right(64).contains("\xFF\xD9");
    // A PDF's last lines end it; Ghostscript writes no padding after them.
    if (format == "pdf")
        return encoded.right(1024).contains("%%EOF");
    return true;
}

// Whether a PAM file (the lossless page of a CMYK figure, which Qt's image
// readers do not know) holds all the samples its header promises.
bool isCompletePam(const QByteArray &encoded)
{
    const qsizetype end = encoded.indexOf("\nENDHDR\n");
    if (end < 0 || end > 4096)
        return false;
    qint64 width = 0, height = 0, depth = 0;
    for (const QByteArray &line : encoded.first(end).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        qint64 *field = words[0] == "WIDTH"    ? &width
                        : words[0] == "HEIGHT" ? &height
                        : words[0] == "DEPTH"  ? &depth
                                               : nullptr;
        if (field && words[1].size() <= 7)
            *field = words[1].toLongLong();
    }
    return width > 0 && height > 0 && depth > 0 &&
           encoded.size() - (end + 8) >= width * height * depth;
}

// Opens a page the script left in the staging folder: only a regular file
// of this user's, never through a link planted at its name.
void openOwnFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw RuntimeError(errno == ENOENT  ? u"File not found"_s
                           : errno == ELOOP ? u"Path/file access error"_s
                                            : u"Permission denied"_s);
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        throw RuntimeError(u"Path/file access error"_s);
    }
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

} // namespace

void PictureHolder::loadPicture(const QString &path)
{
    QFile file;
    openOwnFile(file, path);
    const QByteArray encoded = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RuntimeError(u"Device I/O error"_s);
    // A vector page travels as it is; the printer program places it.
    if (encoded.startsWith("%PDF-")) {
        if (!isComplete(encoded, "pdf"))
            throw RuntimeError(u"Invalid picture"_s);
        m_encoded = encoded;
        m_format = "pdf";
        return;
    }

    if (encoded.startsWith("P7\n")) {
        if (!isCompletePam(encoded))
            throw RuntimeError(u"Invalid picture"_s);
        m_encoded = encoded;
        m_format = "pam";
        return;
    }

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
