// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/PdfFacts.h"

#include <exception>
#include <gtest/gtest.h>
#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The bytes are copied into the QByteArray, so they outlive the qpdf buffer.
QByteArray bytesOf(const std::shared_ptr<Buffer> &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

// A missing or non-array object gives an empty list, so callers check the count instead of
// catching errors.
QList<double> numbersOf(QPDFObjectHandle array)
{
    QList<double> numbers;
    if (!array.isArray())
        return numbers;
    for (int i = 0; i < array.getArrayNItems(); ++i)
        numbers.append(array.getArrayItem(i).getNumericValue());
    return numbers;
}

// The samples of an /Indexed image of `bits` per index looked up in its
// palette; rows are padded to whole bytes.
QByteArray unpalette(const QByteArray &indices, int width, int height, int bits, int channels,
                     const QByteArray &lookup)
{
    QByteArray pixels;
    // Rows start on byte boundaries: width 5 at 2 bits needs 10 bits, so each row takes 2 bytes.
    const int rowBytes = (width * bits + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            const auto byte = static_cast<unsigned char>(indices.at(y * rowBytes + bit / 8));
            // Indices are packed from the high bits: at 2 bits the pixel at x 1 sits in bits 5 and
            // 4 of its byte, so it is shifted right by 4 and masked with 3.
            const int index = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            pixels.append(lookup.mid(index * channels, channels));
        }
    }
    return pixels;
}

} // namespace

QString PdfFacts::whatReadersSay(const QString &path)
{
    // An empty path means no file was produced; this wording goes into the failure.
    if (path.isEmpty())
        return u"no PDF was made"_s;
    QProcess readers;
    readers.setProcessChannelMode(QProcess::MergedChannels);
    readers.start(u"sh"_s, {QStringLiteral(PDF_READERS_SCRIPT), path});
    // The readers get two minutes; a timeout is reported rather than taken as silence.
    if (!readers.waitForFinished(120000))
        return u"the readers did not finish: "_s + readers.errorString();
    const QString said = QString::fromLocal8Bit(readers.readAll()).trimmed();
    // Only a normal exit with code 0 and no output counts as no complaint; a failure with no
    // output still gets a fixed message.
    if (readers.exitStatus() == QProcess::NormalExit && readers.exitCode() == 0 && said.isEmpty())
        return {};
    return said.isEmpty() ? u"the readers failed without a word"_s : said;
}

PdfFacts PdfFacts::read(const QString &path)
{
    PdfFacts facts;
    // A reader's complaint fails the test here and returns before qpdf opens the file, so readable
    // stays false.
    if (const QString said = whatReadersSay(path); !said.isEmpty()) {
        ADD_FAILURE() << "a reader complains: " << said.toStdString();
        facts.error = said;
        return facts;
    }
    try {
        QPDF pdf;
        // qpdf reports errors by throwing; the catch below turns them into error, with readable
        // still false.
        pdf.processFile(QFile::encodeName(path).constData());
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        facts.pages = int(pages.size());
        // A file without pages returns here with its page count of zero, readable false and error
        // empty.
        if (pages.empty())
            return facts;
        auto page = pages.front().getObjectHandle();
        const QList<double> box = numbersOf(page.getKey("/MediaBox"));
        // /MediaBox is [x0 y0 x1 y1]; [0 0 595 842] gives 595 x 842 points.
        if (box.size() == 4)
            facts.mediaBox = QSizeF(box[2] - box[0], box[3] - box[1]);

        const QString contents = QString::fromLatin1(
            bytesOf(pages.front().getObjectHandle().getKey("/Contents").getStreamData()));
        // Only the first "cm" in the content stream is taken, its six operands in order; with no
        // match the matrix stays empty.
        const auto match =
            QRegularExpression(u"(\\S+) (\\S+) (\\S+) (\\S+) (\\S+) (\\S+) cm"_s).match(contents);
        for (int i = 1; match.hasMatch() && i <= 6; ++i)
            facts.imageMatrix.append(match.captured(i).toDouble());

        // Only the image named /Im0 is examined; with no such stream the image fields keep their
        // defaults.
        auto image = page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
        if (image.isStream()) {
            auto dictionary = image.getDict();
            facts.filter = QByteArray::fromStdString(dictionary.getKey("/Filter").unparse());
            facts.colourSpace =
                QByteArray::fromStdString(dictionary.getKey("/ColorSpace").unparse());
            facts.decode = numbersOf(dictionary.getKey("/Decode"));
            facts.width = int(dictionary.getKey("/Width").getIntValue());
            facts.height = int(dictionary.getKey("/Height").getIntValue());
            facts.bitsPerComponent = int(dictionary.getKey("/BitsPerComponent").getIntValue());
            facts.rawData = bytesOf(image.getRawStreamData());
            // A JPEG's stream is left undecoded, so decodedData and pixels stay empty for it.
            if (facts.filter != "/DCTDecode")
                facts.decodedData = bytesOf(image.getStreamData(qpdf_dl_generalized));
            facts.paintedColourSpace = facts.colourSpace;
            facts.pixels = facts.decodedData;
            auto space = dictionary.getKey("/ColorSpace");
            // An /Indexed space is [/Indexed base hival lookup]; item 3 is the palette, given
            // either as a stream or as a string.
            if (space.isArray() && space.getArrayItem(0).unparse() == "/Indexed") {
                const QByteArray base = QByteArray::fromStdString(space.getArrayItem(1).unparse());
                auto lookup = space.getArrayItem(3);
                const QByteArray table = lookup.isStream()
                                             ? bytesOf(lookup.getStreamData())
                                             : QByteArray::fromStdString(lookup.getStringValue());
                facts.paintedColourSpace = base;
                // Bytes per palette entry follow the base space: 1 for gray, 4 for CMYK, 3 for any
                // other.
                facts.pixels =
                    unpalette(facts.decodedData, facts.width, facts.height, facts.bitsPerComponent,
                              base == "/DeviceGray"   ? 1
                              : base == "/DeviceCMYK" ? 4
                                                      : 3,
                              table);
            }
        }
        facts.readable = true;
    } catch (const std::exception &e) {
        facts.error = QString::fromLocal8Bit(e.what());
    }
    return facts;
}
