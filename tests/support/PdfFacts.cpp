#include "support/PdfFacts.h"

#include <exception>
#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const std::shared_ptr<Buffer> &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

QList<double> numbersOf(QPDFObjectHandle array)
{
    QList<double> numbers;
    if (!array.isArray())
        return numbers;
    for (int i = 0; i < array.getArrayNItems(); ++i)
        numbers.append(array.getArrayItem(i).getNumericValue());
    return numbers;
}

} // namespace

PdfFacts PdfFacts::read(const QString &path)
{
    PdfFacts facts;
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        facts.pages = int(pages.size());
        if (pages.empty())
            return facts;
        auto page = pages.front().getObjectHandle();
        const QList<double> box = numbersOf(page.getKey("/MediaBox"));
        if (box.size() == 4)
            facts.mediaBox = QSizeF(box[2] - box[0], box[3] - box[1]);

        const QString contents = QString::fromLatin1(
            bytesOf(pages.front().getObjectHandle().getKey("/Contents").getStreamData()));
        const auto match =
            QRegularExpression(u"(\\S+) (\\S+) (\\S+) (\\S+) (\\S+) (\\S+) cm"_s).match(contents);
        for (int i = 1; match.hasMatch() && i <= 6; ++i)
            facts.imageMatrix.append(match.captured(i).toDouble());

        auto image = page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
        if (image.isStream()) {
            auto dictionary = image.getDict();
            facts.filter = QByteArray::fromStdString(dictionary.getKey("/Filter").unparse());
            facts.colourSpace =
                QByteArray::fromStdString(dictionary.getKey("/ColorSpace").unparse());
            facts.decode = numbersOf(dictionary.getKey("/Decode"));
            facts.width = int(dictionary.getKey("/Width").getIntValue());
            facts.height = int(dictionary.getKey("/Height").getIntValue());
            facts.rawData = bytesOf(image.getRawStreamData());
            if (facts.filter != "/DCTDecode")
                facts.decodedData = bytesOf(image.getStreamData(qpdf_dl_generalized));
        }
        facts.readable = true;
    } catch (const std::exception &e) {
        facts.error = QString::fromLocal8Bit(e.what());
    }
    return facts;
}
