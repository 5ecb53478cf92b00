#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

// What the tests check in a PDF the printer wrote, read back with qpdf.
struct PdfFacts
{
    bool readable = false;
    QString error; // why it could not be read
    int pages = 0;
    QSizeF mediaBox;           // of the first page, in points
    QList<double> imageMatrix; // the "cm" operands that place the image
    // The first page's image XObject /Im0.
    QByteArray filter;      // "/DCTDecode", "/FlateDecode", ...
    QByteArray colourSpace; // "/DeviceRGB", ...
    QList<double> decode;   // empty when the image has no /Decode
    int width = 0;
    int height = 0;
    int bitsPerComponent = 0;
    QByteArray rawData;     // the stream as stored in the file
    QByteArray decodedData; // after Flate; left empty for a JPEG
    // What a reader paints: the colour space of the samples, and the samples
    // themselves, 8 bits each, after an /Indexed image's palette.
    QByteArray paintedColourSpace;
    QByteArray pixels;

    static PdfFacts read(const QString &path);
};
