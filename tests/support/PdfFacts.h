// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

// What the tests check in a PDF the printer wrote, read back with qpdf.
// Reading it also has the readers people use read it (whatReadersSay()),
// and any word of theirs fails the test: a PDF the tests' own reading
// accepts may still show a blank page in those.
struct PdfFacts
{
    bool readable = false;
    QString error; // why it could not be read, by qpdf or a reader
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

    // What qpdf --check and Poppler say of the PDF, one line each, or ""
    // when they read and draw it without a word (support/pdf-readers.sh,
    // which the shell tests use too).
    static QString whatReadersSay(const QString &path);
};
