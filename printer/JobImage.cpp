// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobImage.h"

#include "JpegHeader.h"
#include "LosslessImage.h"
#include "PngFile.h"
#include "PrinterWindows.h"

#include <memory>
#include <qpdf/Pipeline.hh>
#include <utility>

namespace {

using Object = QPDFObjectHandle;

// Hands the job's bytes to the writer when it writes them, so that a JPEG of
// many megabytes is not copied first.
class JobBytes : public QPDFObjectHandle::StreamDataProvider
{
public:
    explicit JobBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    void provideStreamData(QPDFObjGen const &, Pipeline *pipeline) override
    {
        pipeline->write(reinterpret_cast<const unsigned char *>(m_bytes.constData()),
                        size_t(m_bytes.size()));
        pipeline->finish();
    }

private:
    QByteArray m_bytes; // shared with the caller's, not copied
};

JobImage jpegImage(QPDF &pdf, const QByteArray &file, const JpegHeader &header)
{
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
    if (header.components == 4 && header.adobe)
        dictionary.replaceKey("/Decode", Object::parse("[1 0 1 0 1 0 1 0]"));
    auto image = pdf.newStream();
    image.replaceDict(dictionary);
    image.replaceStreamData(std::make_shared<JobBytes>(file), Object::newName("/DCTDecode"),
                            Object::newNull());
    return {image, QSize(header.width, header.height)};
}

JobImage decodedImage(QPDF &pdf, const QByteArray &file)
{
    const DecodedImage decoded = PrinterWindows::decode(file);
    const qsizetype rowBytes = qsizetype(decoded.width) * decoded.channels;
    const LosslessImage::Samples samples{
        decoded.width, decoded.height, decoded.channels, [&](const auto &row) {
            for (int y = 0; y < decoded.height; ++y) {
                if (!row(reinterpret_cast<const unsigned char *>(decoded.samples.constData()) +
                         y * rowBytes))
                    return false;
            }
            return true;
        }};
    return {LosslessImage::make(pdf, samples), QSize(decoded.width, decoded.height)};
}

} // namespace

JobImage JobImage::make(QPDF &pdf, const QByteArray &file)
{
    if (const auto jpeg = JpegHeader::read(file))
        return jpegImage(pdf, file, *jpeg);
    if (const auto png = PngFile::read(file); png && png->plain())
        return {LosslessImage::make(pdf, *png), QSize(png->width(), png->height())};
    return decodedImage(pdf, file);
}
