// SPDX-License-Identifier: GPL-3.0-or-later

#include "PamFile.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void damaged(const std::string &why)
{
    throw std::runtime_error("the PAM image is damaged: " + why);
}

// A header value of up to 7 digits: a page larger than that is not one
// Ghostscript renders within any memory limit.
int dimension(const std::string &value, const char *name)
{
    // At most seven digits keeps std::stoi within int, up to 9999999. Empty values, signs and
    // spaces are refused, so " 12" fails.
    if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != value.npos)
        damaged(std::string("its ") + name + " is not a number");
    return std::stoi(value);
}

} // namespace

std::optional<PamFile> PamFile::read(const QByteArray &bytes)
{
    // Bytes of another kind give nothing rather than an error.
    if (!bytes.startsWith("P7\n"))
        return std::nullopt;
    // -1 marks a line not yet seen; a missing width or height is caught after the loop.
    int width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupleType;
    qsizetype at = 3;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        // A header far longer than Ghostscript's few lines is not one.
        if (end < 0 || end > 4096)
            damaged("its header does not end");
        const std::string line = bytes.sliced(at, end - at).toStdString();
        at = end + 1;
        if (line == "ENDHDR")
            break;
        if (line.empty() || line[0] == '#')
            continue;
        // The key runs up to the first space and the value is the rest: "TUPLTYPE CMYK" gives
        // "CMYK". A line with no space has an empty value, which dimension() refuses.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == line.npos ? std::string() : line.substr(space + 1);
        if (key == "WIDTH")
            width = dimension(value, "width");
        else if (key == "HEIGHT")
            height = dimension(value, "height");
        else if (key == "DEPTH")
            depth = dimension(value, "depth");
        else if (key == "MAXVAL")
            maxval = dimension(value, "largest value");
        else if (key == "TUPLTYPE")
            tupleType = value;
        else
            damaged("its header has the line \"" + line.substr(0, 40) + "\"");
    }
    if (width < 1 || height < 1)
        damaged("it has no width or height");
    if (depth != Channels || maxval != 255 || tupleType != "CMYK")
        throw std::runtime_error("the PAM image is not of 8-bit CMYK samples");
    // The size is computed in qsizetype so it cannot overflow int: 2480 × 3508 × 4 needs
    // 34,799,360 bytes. Trailing bytes beyond the samples are allowed.
    if (bytes.size() - at < qsizetype(width) * qsizetype(height) * Channels)
        damaged("it is cut short");

    PamFile pam;
    // Points into `bytes`, valid only while the caller keeps them alive and unchanged.
    pam.m_samples = reinterpret_cast<const unsigned char *>(bytes.constData()) + at;
    pam.m_width = width;
    pam.m_height = height;
    return pam;
}

const unsigned char *PamFile::row(int y) const
{
    // `y` must lie in 0 to height() - 1; row 2 of a 100-pixel-wide page starts 800 bytes in.
    return m_samples + size_t(y) * size_t(m_width) * Channels;
}
