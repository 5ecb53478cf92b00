// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobImage.h"

#include "JpegHeader.h"
#include "LosslessImage.h"
#include "PamFile.h"
#include "PngFile.h"
#include "PrinterWindows.h"

#include <memory>
#include <qpdf/Pipeline.hh>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Object = QPDFObjectHandle;

// Hands the job's bytes to the writer when it writes them, so that a JPEG of
// many megabytes is not copied first; the spans `left out` (offset and
// length, in order) are skipped.
class JobBytes : public QPDFObjectHandle::StreamDataProvider
{
public:
    // Taking the QByteArray by value shares its data, so the picture's bytes are not duplicated
    // here.
    JobBytes(QByteArray bytes, std::vector<std::pair<qsizetype, qsizetype>> leftOut)
        : m_bytes(std::move(bytes)), m_leftOut(std::move(leftOut))
    {}

    void provideStreamData(QPDFObjGen const &, Pipeline *pipeline) override
    {
        const auto *data = reinterpret_cast<const unsigned char *>(m_bytes.constData());
        qsizetype at = 0;
        // The spans must be in ascending order, must not overlap, and must lie inside the bytes.
        // For 1000 bytes with the span (20, 100), bytes 0–19 are written, then 120–999.
        for (const auto &[offset, length] : m_leftOut) {
            pipeline->write(data + at, size_t(offset - at));
            at = offset + length;
        }
        pipeline->write(data + at, size_t(m_bytes.size() - at));
        // finish() tells the writer the stream's data is complete.
        pipeline->finish();
    }

private:
    QByteArray m_bytes; // shared with the caller's, not copied
    std::vector<std::pair<qsizetype, qsizetype>> m_leftOut;
};

JobImage jpegImage(QPDF &pdf, const QByteArray &file, const JpegHeader &header)
{
    // One component means grey and three mean RGB; any other count is treated as CMYK.
    const char *colourSpace = header.components == 1   ? "/DeviceGray"
                              : header.components == 3 ? "/DeviceRGB"
                                                       : "/DeviceCMYK";
    auto dictionary = Object::newDictionary();
    dictionary.replaceKey("/Type", Object::newName("/XObject"));
    dictionary.replaceKey("/Subtype", Object::newName("/Image"));
    dictionary.replaceKey("/Width", Object::newInteger(header.width));
    dictionary.replaceKey("/Height", Object::newInteger(header.height));
    dictionary.replaceKey("/BitsPerComponent", Object::newInteger(8));
    dictionary.replaceKey("/ColorSpace", Object::newName(colourSpace));
    // A four-component JPEG with an Adobe marker stores inverted values, so this decode array
    // flips each of the four ranges back.
    if (header.components == 4 && header.adobe)
        dictionary.replaceKey("/Decode", Object::parse("[1 0 1 0 1 0 1 0]"));
    // Ghostscript's CMYK JPEGs carry its 187 KB default CMYK profile, several
    // times the size of the picture; the page is DeviceCMYK as the figure's
    // vector page is, so the profile would only change how it is shown.
    // Other JPEGs go in byte for byte.
    auto image = pdf.newStream();
    image.replaceDict(dictionary);
    // Profile segments are skipped only for four-component JPEGs; any other JPEG is written out
    // whole. The data keeps its DCT encoding, with no decode parameters.
    image.replaceStreamData(std::make_shared<JobBytes>(
                                file, header.components == 4 ? header.profileSegments
                                                             : decltype(header.profileSegments)()),
                            Object::newName("/DCTDecode"), Object::newNull());
    // The pixel size comes from the JPEG header and is the same as the stream's /Width and
    // /Height.
    return {image, QSize(header.width, header.height)};
}

JobImage pamImage(QPDF &pdf, const PamFile &pam)
{
    const LosslessImage::Samples samples{pam.width(), pam.height(), PamFile::Channels,
                                         [&pam](const auto &row) {
                                             // Rows are handed to the consumer top to bottom,
                                             // stopping as soon as it returns false.
                                             for (int y = 0; y < pam.height(); ++y) {
                                                 if (!row(pam.row(y)))
                                                     return false;
                                             }
                                             return true;
                                         }};
    return {LosslessImage::make(pdf, samples), QSize(pam.width(), pam.height())};
}

JobImage decodedImage(QPDF &pdf, const QByteArray &file)
{
    const DecodedImage decoded = PrinterWindows::decode(file);
    // The row stride is computed in qsizetype, so offsets such as y * rowBytes do not overflow int
    // on large pictures.
    const qsizetype rowBytes = qsizetype(decoded.width) * decoded.channels;
    const LosslessImage::Samples samples{
        decoded.width, decoded.height, decoded.channels, [&](const auto &row) {
            for (int y = 0; y < decoded.height; ++y) {
                // Samples have no row padding, so row y starts at y times width times channels.
                if (!row(reinterpret_cast<const unsigned char *>(decoded.samples.constData()) +
                         y * rowBytes))
                    return false;
            }
            return true;
        }};
    return {LosslessImage::make(pdf, samples), QSize(decoded.width, decoded.height)};
}

void check(const JobImage::Bound &bound, int width, int height)
{
    const auto size = [](qint64 w, qint64 h) {
        return std::to_string(w) + " x " + std::to_string(h);
    };
    const std::string lead = "the page image is " + size(width, height) + " pixels, ";
    // One extra pixel each way is allowed for rounding. With a largest size of 2480 x 3508, a
    // width of 2481 passes and 2482 throws.
    if (bound.largest &&
        (width > bound.largest->width() + 1 || height > bound.largest->height() + 1))
        throw std::runtime_error(lead + "larger than its " + bound.of + " " +
                                 size(bound.largest->width(), bound.largest->height()));
    // The product is taken in qint64: 50000 x 50000 is 2.5 billion, above MaxPixels, and is
    // refused without overflowing.
    if (qint64(width) * height > JobImage::MaxPixels)
        throw std::runtime_error(lead + "more than the " +
                                 std::to_string(JobImage::MaxPixels / 1'000'000) +
                                 " million a page may have");
}

} // namespace

JobImage JobImage::make(QPDF &pdf, const QByteArray &file, const Bound &bound)
{
    // Formats are tried in order: JPEG, then a plain PNG, then PAM, then Qt's decoders for
    // anything else.
    if (const auto jpeg = JpegHeader::read(file)) {
        check(bound, jpeg->width, jpeg->height);
        return jpegImage(pdf, file, *jpeg);
    }
    // A PNG for which plain() is false falls through to PAM and then to Qt decoding.
    if (const auto png = PngFile::read(file); png && png->plain()) {
        check(bound, png->width(), png->height());
        return {LosslessImage::make(pdf, *png), QSize(png->width(), png->height())};
    }
    if (const auto pam = PamFile::read(file)) {
        check(bound, pam->width(), pam->height());
        return pamImage(pdf, *pam);
    }
    // Here the size is known only once Qt has decoded the picture, so the check comes after
    // decoding.
    JobImage image = decodedImage(pdf, file);
    check(bound, image.pixels.width(), image.pixels.height());
    return image;
}
