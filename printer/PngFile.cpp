// SPDX-License-Identifier: GPL-3.0-or-later

#include "PngFile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {

// The eight bytes every PNG file starts with; read() compares the file's first bytes against them
// and returns nothing on a mismatch instead of throwing.
constexpr std::array<unsigned char, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads four bytes as one big-endian number, PNG's order for lengths and sizes: 00 00 01 00 gives
// 256. Going through unsigned char keeps a byte above 0x7F from sign-extending. The caller must
// make sure four bytes are there.
quint32 bigEndian(const char *at)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
           quint32(bytes[3]);
}

// Every parse failure ends here, so callers catch one std::runtime_error whose message always has
// the same prefix.
[[noreturn]] void damaged(const char *why)
{
    throw std::runtime_error(std::string("the PNG image is damaged: ") + why);
}

// Chooses whichever of left, up and upLeft is nearest to left + up - upLeft, preferring left and
// then up on ties. For example, left 10, up 20 and upLeft 15 give an estimate of 15 and distances
// 5, 5 and 0, so upLeft (15) wins.
int paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes one row's PNG filter in place; `previous` is the row above, zeros
// for the first.
void unfilter(int filter, unsigned char *row, const unsigned char *previous, size_t length,
              size_t pixelBytes)
{
    switch (filter) {
    case 0:
        return;
    case 1:
        // The first pixelBytes bytes have no left neighbour, which counts as zero, so they stay as
        // they are.
        for (size_t i = pixelBytes; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - pixelBytes]);
        return;
    case 2:
        for (size_t i = 0; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        return;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            // The sum is taken in int before it is halved, so left 200 and up 100 average to 150
            // rather than wrapping.
            row[i] = static_cast<unsigned char>(row[i] + (left + previous[i]) / 2);
        }
        return;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            row[i] = static_cast<unsigned char>(row[i] + paeth(left, previous[i], upLeft));
        }
        return;
    default:
        // An unknown filter throws, so a row is either fully unfiltered or the decoding stops.
        damaged("a row has an unknown filter");
    }
}

} // namespace

std::optional<PngFile> PngFile::read(const QByteArray &bytes)
{
    if (bytes.size() < qsizetype(Signature.size()) ||
        std::memcmp(bytes.constData(), Signature.data(), Signature.size()) != 0)
        return std::nullopt;

    PngFile png;
    bool headerSeen = false;
    qsizetype at = Signature.size();
    // Each chunk is a 4-byte length, a 4-byte type, its data and 4 more trailing bytes, which
    // makes 12 bytes around the data.
    for (;;) {
        if (bytes.size() - at < 12)
            damaged("it ends before its last chunk");
        const quint32 length = bigEndian(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const char *data = bytes.constData() + at + 8;
        if (length > quint32(bytes.size() - at - 12))
            damaged("a chunk runs past the end of the file");
        if (!headerSeen && type != "IHDR")
            damaged("it does not start with its header");
        if (type == "IHDR") {
            if (length != 13 || headerSeen)
                damaged("its header is malformed");
            headerSeen = true;
            const quint32 width = bigEndian(data);
            const quint32 height = bigEndian(data + 4);
            // Capping each side at 2^20 keeps the int casts below valid and keeps width *
            // channels, at most 3 * 1048576, small.
            if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20))
                damaged("its size is out of range");
            png.m_width = int(width);
            png.m_height = int(height);
            png.m_bitDepth = static_cast<unsigned char>(data[8]);
            png.m_colourType = static_cast<unsigned char>(data[9]);
            png.m_interlaced = data[12] != 0;
        } else if (type == "tRNS") {
            png.m_transparency = true;
        } else if (type == "IDAT") {
            // IDAT chunks are joined in file order into one zlib stream. Chunks of any other type
            // are skipped.
            png.m_compressed.append(data, length);
        } else if (type == "IEND") {
            // IEND ends the scan, and any bytes after it are never looked at.
            break;
        }
        at += 12 + qsizetype(length);
    }
    if (png.m_compressed.empty())
        damaged("it holds no image data");
    return png;
}

bool PngFile::plain() const
{
    return m_bitDepth == 8 && (m_colourType == 0 || m_colourType == 2) && !m_interlaced &&
           !m_transparency;
}

bool PngFile::decodeRows(const std::function<bool(const unsigned char *row)> &row) const
{
    const size_t pixelBytes = size_t(channels());
    // Assumes one byte per sample (bit depth 8). previous starts as zeros to stand for the row
    // above the first one.
    const size_t length = size_t(m_width) * pixelBytes;
    // Each row is led by its filter byte.
    std::vector<unsigned char> current(length + 1), previous(length + 1, 0);

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("cannot start decompressing the PNG image");
    // Called on each way out (a refused row, an exception or the end), so the zlib state is always
    // freed.
    const auto end = [&stream] { inflateEnd(&stream); };
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_compressed.data()));
    // IDAT data of a file held in memory is far below 4 GiB.
    stream.avail_in = uInt(m_compressed.size());
    try {
        for (int y = 0; y < m_height; ++y) {
            stream.next_out = current.data();
            stream.avail_out = uInt(current.size());
            // Inflates until the buffer holds the filter byte plus one full row. Stream end with
            // room still left means the data ran out early.
            while (stream.avail_out > 0) {
                const int status = inflate(&stream, Z_NO_FLUSH);
                if (status == Z_STREAM_END && stream.avail_out > 0)
                    damaged("it has fewer rows than its header says");
                if (status != Z_OK && status != Z_STREAM_END)
                    damaged("its compressed rows cannot be read");
            }
            unfilter(current[0], current.data() + 1, previous.data() + 1, length, pixelBytes);
            if (!row(current.data() + 1)) {
                end();
                return false;
            }
            // Swapping makes this row the next one's previous without copying it.
            std::swap(current, previous);
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    return true;
}
