// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CursorFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace {

// One mebibyte; a larger file is refused before it is decoded.
constexpr qint64 LargestCursorFile = 1 << 20;
constexpr int DirectorySize = 6;
// A CUR file begins with a 6-byte directory followed by 16-byte image entries, so a file shorter
// than 22 bytes cannot hold one entry.
constexpr int EntrySize = 16;
constexpr quint16 CursorType = 2;

// Reads two bytes, low first, each as unsigned: bytes 0x02 0x00 give 2. The 22-byte minimum keeps
// every read made here in range.
quint16 littleEndian16(const QByteArray &data, int at)
{
    return static_cast<quint16>(static_cast<uchar>(data[at]) | static_cast<uchar>(data[at + 1])
                                                                   << 8);
}

} // namespace

std::optional<QCursor> LoadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit reveals an oversized file by its size without reading it
    // whole.
    const QByteArray data = file.read(LargestCursorFile + 1);
    if (data.size() < DirectorySize + EntrySize || data.size() > LargestCursorFile)
        return std::nullopt;
    // Directory: reserved 0, type 2 (cursor), image count. The first entry
    // keeps the hot spot where icons keep their planes and bit count.
    if (littleEndian16(data, 0) != 0 || littleEndian16(data, 2) != CursorType ||
        littleEndian16(data, 4) == 0)
        return std::nullopt;
    const int hotX = littleEndian16(data, DirectorySize + 4);
    const int hotY = littleEndian16(data, DirectorySize + 6);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    // The hot spot must fall on the image: in a 32 by 32 image, (32, 0) is refused.
    if (image.isNull() || !image.rect().contains(hotX, hotY))
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
