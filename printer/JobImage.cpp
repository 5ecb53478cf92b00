#include "JobImage.h"

#include "JpegHeader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <stdexcept>
#include <string>

namespace {

using Object = QPDFObjectHandle;

Object imageDictionary(int width, int height, const char *colourSpace)
{
    auto dictionary = Object::newDictionary();
    dictionary.replaceKey("/Type", Object::newName("/XObject"));
    dictionary.replaceKey("/Subtype", Object::newName("/Image"));
    dictionary.replaceKey("/Width", Object::newInteger(width));
    dictionary.replaceKey("/Height", Object::newInteger(height));
    dictionary.replaceKey("/BitsPerComponent", Object::newInteger(8));
    dictionary.replaceKey("/ColorSpace", Object::newName(colourSpace));
    return dictionary;
}

JobImage jpegImage(QPDF &pdf, const QByteArray &file, const JpegHeader &header)
{
    const char *colourSpace = header.components == 1   ? "/DeviceGray"
                              : header.components == 3 ? "/DeviceRGB"
                                                       : "/DeviceCMYK";
    auto image = pdf.newStream();
    image.replaceDict(imageDictionary(header.width, header.height, colourSpace));
    if (header.components == 4 && header.adobe) {
        image.getDict().replaceKey("/Decode", Object::parse("[1 0 1 0 1 0 1 0]"));
    }
    image.replaceStreamData(file.toStdString(), Object::newName("/DCTDecode"), Object::newNull());
    return {image, QSize(header.width, header.height)};
}

// Grey stays grey, colour is 8-bit RGB, and transparency is laid over white
// paper, as a printer would.
JobImage decodedImage(QPDF &pdf, const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error("the image cannot be read: " + reader.errorString().toStdString());
    }
    const bool grey = image.allGray();
    if (image.hasAlphaChannel()) {
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        image = paper;
    }
    const QImage flat =
        image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

    const qsizetype rowBytes = qsizetype(flat.width()) * (grey ? 1 : 3);
    std::string samples;
    samples.reserve(size_t(rowBytes * flat.height()));
    for (int y = 0; y < flat.height(); ++y)
        samples.append(reinterpret_cast<const char *>(flat.constScanLine(y)), size_t(rowBytes));

    auto stream = pdf.newStream();
    stream.replaceDict(
        imageDictionary(flat.width(), flat.height(), grey ? "/DeviceGray" : "/DeviceRGB"));
    // Stored unfiltered here; the writer compresses it with Flate.
    stream.replaceStreamData(samples, Object::newNull(), Object::newNull());
    return {stream, flat.size()};
}

} // namespace

JobImage JobImage::make(QPDF &pdf, const QByteArray &file)
{
    const auto jpeg = JpegHeader::read(file);
    return jpeg ? jpegImage(pdf, file, *jpeg) : decodedImage(pdf, file);
}
