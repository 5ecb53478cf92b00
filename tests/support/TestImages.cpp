// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace TestImages {

namespace {

// Encodes into a QBuffer over `bytes`, so the picture never touches the disk; `format` picks Qt's
// image writer.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QByteArray jpeg(QSize size, QColor colour, bool grey)
{
    QImage image(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(colour);
    return encode(image, "JPEG");
}

QByteArray png(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Each channel varies with position, e.g. at x=40, y=30: red 280%256=24, green 330%256=74,
    // blue 70, alpha 40 (or 255 without alpha).
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba(x * 7 % 256, y * 11 % 256, (x + y) % 256, alpha ? x % 256 : 255));
    }
    return encode(image, "PNG");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening write-only truncates an existing file; true only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestImages
