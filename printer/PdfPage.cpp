#include "PdfPage.h"

#include "JpegHeader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <string>

namespace {

using Object = QPDFObjectHandle;

std::string number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? std::string("0") : text.toStdString();
}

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

Object jpegImage(QPDF &pdf, const QByteArray &file, const JpegHeader &header)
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
    return image;
}

// Decodes any other image and keeps every sample: grey stays grey, colour is
// 8-bit RGB, and transparency is laid over white paper, as a printer would.
Object decodedImage(QPDF &pdf, const QByteArray &file)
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
    return stream;
}

} // namespace

QByteArray makePdfPage(const QByteArray &imageFile, QSizeF page, QRectF rect)
{
    QPDF pdf;
    pdf.emptyPDF();

    const auto jpeg = JpegHeader::read(imageFile);
    Object image = jpeg ? jpegImage(pdf, imageFile, *jpeg) : decodedImage(pdf, imageFile);

    // PDF measures from the bottom-left corner.
    const double bottom = page.height() - rect.y() - rect.height();
    const std::string contents = "q\n" + number(rect.width()) + " 0 0 " + number(rect.height()) +
                                 " " + number(rect.x()) + " " + number(bottom) +
                                 " cm\n/Im0 Do\nQ\n";

    auto xobjects = Object::newDictionary();
    xobjects.replaceKey("/Im0", image);
    auto resources = Object::newDictionary();
    resources.replaceKey("/XObject", xobjects);

    auto pageObject = Object::newDictionary();
    pageObject.replaceKey("/Type", Object::newName("/Page"));
    pageObject.replaceKey("/MediaBox", Object::parse("[0 0 " + number(page.width()) + " " +
                                                     number(page.height()) + "]"));
    pageObject.replaceKey("/Resources", resources);
    pageObject.replaceKey("/Contents", pdf.newStream(contents));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(pageObject)),
                                        false);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    // The JPEG's DCT stream is passed through as it stands; only streams
    // without a filter are compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}
