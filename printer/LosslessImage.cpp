// SPDX-License-Identifier: GPL-3.0-or-later

#include "LosslessImage.h"

#include "Palette.h"
#include "PngFile.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Object = QPDFObjectHandle;

// Rows compressed as PDF's Flate filter with PNG predictors reads them, each
// led by its filter: Up, which turns a row like the one above into zeros
// (right for most rendered pages), or None (better for some of one bit).
class PredictedRows
{
public:
    enum class Filter : unsigned char
    {
        None = 0,
        Up = 2,
    };

    PredictedRows(size_t rowBytes, int level, Filter filter)
        : m_filter(filter), m_previous(rowBytes, 0), m_filtered(rowBytes + 1)
    {
        if (deflateInit(&m_stream, level) != Z_OK)
            throw std::runtime_error("cannot start compressing the image");
    }
    ~PredictedRows() { deflateEnd(&m_stream); }
    PredictedRows(const PredictedRows &) = delete;
    PredictedRows &operator=(const PredictedRows &) = delete;

    void add(const unsigned char *row)
    {
        m_filtered[0] = static_cast<unsigned char>(m_filter);
        for (size_t i = 0; i < m_previous.size(); ++i) {
            m_filtered[i + 1] = m_filter == Filter::Up
                                    ? static_cast<unsigned char>(row[i] - m_previous[i])
                                    : row[i];
            m_previous[i] = row[i];
        }
        feed(m_filtered.data(), m_filtered.size(), Z_NO_FLUSH);
    }

    std::string finish()
    {
        feed(nullptr, 0, Z_FINISH);
        return std::move(m_compressed);
    }

private:
    void feed(unsigned char *data, size_t size, int flush)
    {
        m_stream.next_in = data;
        m_stream.avail_in = uInt(size);
        unsigned char out[65536];
        int status;
        do {
            m_stream.next_out = out;
            m_stream.avail_out = sizeof out;
            status = deflate(&m_stream, flush);
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("cannot compress the image");
            m_compressed.append(reinterpret_cast<const char *>(out),
                                sizeof out - m_stream.avail_out);
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    Filter m_filter;
    z_stream m_stream{};
    std::vector<unsigned char> m_previous;
    std::vector<unsigned char> m_filtered;
    std::string m_compressed;
};

Object imageStream(QPDF &pdf, int width, int height, int bits, Object colourSpace, int colours,
                   std::string compressed)
{
    auto dictionary = Object::newDictionary();
    dictionary.replaceKey("/Type", Object::newName("/XObject"));
    dictionary.replaceKey("/Subtype", Object::newName("/Image"));
    dictionary.replaceKey("/Width", Object::newInteger(width));
    dictionary.replaceKey("/Height", Object::newInteger(height));
    dictionary.replaceKey("/BitsPerComponent", Object::newInteger(bits));
    dictionary.replaceKey("/ColorSpace", colourSpace);
    auto parameters = Object::newDictionary();
    parameters.replaceKey("/Predictor", Object::newInteger(15));
    parameters.replaceKey("/Colors", Object::newInteger(colours));
    parameters.replaceKey("/BitsPerComponent", Object::newInteger(bits));
    parameters.replaceKey("/Columns", Object::newInteger(width));
    auto stream = pdf.newStream();
    stream.replaceDict(dictionary);
    stream.replaceStreamData(std::move(compressed), Object::newName("/FlateDecode"), parameters);
    return stream;
}

Object deviceSpace(int channels)
{
    return Object::newName(channels == 1   ? "/DeviceGray"
                           : channels == 3 ? "/DeviceRGB"
                                           : "/DeviceCMYK");
}

// Rows of up to this many bytes are compressed again when the PNG already
// holds them compressed: with the Up predictor they take about a third less
// room than as the PNG encoder chose, row by row, for pages of figures. A
// larger page (line art over about 4 megapixels at 300 dpi) gains little
// and would take a second or more, so its own rows are kept.
constexpr size_t MostRecompressed = 16 * 1024 * 1024;

// The colours of an image with few of them; nothing when there are more.
// Every row is read even then, so that a damaged image is found before it
// is used.
std::optional<Palette> paletteOf(const LosslessImage::Samples &samples)
{
    Palette palette(samples.width, samples.channels);
    bool few = true;
    samples.rows([&](const unsigned char *row) {
        few = few && palette.add(row);
        return true;
    });
    if (!few)
        return std::nullopt;
    return palette;
}

// The samples as they are, compressed with the Up predictor.
std::string compressedDirectly(const LosslessImage::Samples &samples)
{
    PredictedRows compressed(size_t(samples.width) * size_t(samples.channels),
                             Z_DEFAULT_COMPRESSION, PredictedRows::Filter::Up);
    samples.rows([&compressed](const unsigned char *row) {
        compressed.add(row);
        return true;
    });
    return compressed.finish();
}

Object indexed(QPDF &pdf, const LosslessImage::Samples &samples, const Palette &palette)
{
    // Few colours and much alike: the smallest output is worth the time, and
    // either filter may give it.
    PredictedRows up(palette.packedRowBytes(), Z_BEST_COMPRESSION, PredictedRows::Filter::Up);
    PredictedRows none(palette.packedRowBytes(), Z_BEST_COMPRESSION, PredictedRows::Filter::None);
    std::vector<unsigned char> packed(palette.packedRowBytes());
    samples.rows([&](const unsigned char *row) {
        palette.pack(row, packed.data());
        up.add(packed.data());
        none.add(packed.data());
        return true;
    });
    std::string compressed = up.finish();
    if (std::string plain = none.finish(); plain.size() < compressed.size())
        compressed = std::move(plain);
    auto space = Object::newArray();
    space.appendItem(Object::newName("/Indexed"));
    space.appendItem(deviceSpace(palette.grey() ? 1 : samples.channels));
    space.appendItem(Object::newInteger(palette.size() - 1));
    space.appendItem(Object::newString(palette.lookup()));
    return imageStream(pdf, samples.width, samples.height, palette.bits(), space, 1,
                       std::move(compressed));
}

Object direct(QPDF &pdf, const LosslessImage::Samples &samples, std::string compressed)
{
    return imageStream(pdf, samples.width, samples.height, 8, deviceSpace(samples.channels),
                       samples.channels, std::move(compressed));
}

} // namespace

namespace LosslessImage {

QPDFObjectHandle make(QPDF &pdf, const Samples &samples)
{
    if (const auto palette = paletteOf(samples))
        return indexed(pdf, samples, *palette);
    return direct(pdf, samples, compressedDirectly(samples));
}

QPDFObjectHandle make(QPDF &pdf, const PngFile &plainPng)
{
    const Samples samples{plainPng.width(), plainPng.height(), plainPng.channels(),
                          [&plainPng](const auto &row) { return plainPng.decodeRows(row); }};
    if (const auto palette = paletteOf(samples))
        return indexed(pdf, samples, *palette);
    const size_t bytes = size_t(samples.width) * size_t(samples.height) * size_t(samples.channels);
    if (bytes <= MostRecompressed) {
        if (std::string again = compressedDirectly(samples);
            again.size() < plainPng.compressedRows().size())
            return direct(pdf, samples, std::move(again));
    }
    return direct(pdf, samples, plainPng.compressedRows());
}

} // namespace LosslessImage
