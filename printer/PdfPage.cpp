#include "PdfPage.h"

#include "ImportedPage.h"
#include "JobImage.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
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

} // namespace

QByteArray makePdfPage(const QByteArray &jobFile, const PageSetup &setup)
{
    QPDF pdf;
    pdf.emptyPDF();

    // Read first: the job's size may be the page's.
    std::optional<ImportedPage> imported;
    std::optional<JobImage> image;
    QSizeF figure;
    if (ImportedPage::isPdf(jobFile)) {
        imported.emplace(jobFile);
        figure = imported->size();
    } else {
        image = JobImage::make(pdf, jobFile);
        figure = QSizeF(image->pixels) * 72.0 / setup.resolution;
    }
    const QSizeF page = setup.fitToFigure ? figure : setup.paper;
    const QRectF rect =
        setup.fitToFigure ? QRectF(QPointF(), page) : setup.rect.value_or(QRectF(QPointF(), page));

    auto pageObject = Object::newDictionary();
    pageObject.replaceKey("/Type", Object::newName("/Page"));
    pageObject.replaceKey("/MediaBox", Object::parse("[0 0 " + number(page.width()) + " " +
                                                     number(page.height()) + "]"));
    QPDFPageObjectHelper pageHelper(pdf.makeIndirectObject(pageObject));

    // PDF measures from the bottom-left corner.
    const double bottom = page.height() - rect.y() - rect.height();
    auto xobjects = Object::newDictionary();
    std::string contents;
    if (image) {
        xobjects.replaceKey("/Im0", image->xobject);
        contents = "q\n" + number(rect.width()) + " 0 0 " + number(rect.height()) + " " +
                   number(rect.x()) + " " + number(bottom) + " cm\n/Im0 Do\nQ\n";
    } else {
        xobjects.replaceKey("/Fm0", imported->formIn(pdf));
        const Object::Rectangle box(rect.x(), bottom, rect.right(), bottom + rect.height());
        contents =
            pageHelper.placeFormXObject(xobjects.getKey("/Fm0"), "/Fm0", box, false, true, true);
    }
    auto resources = Object::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    pageObject = pageHelper.getObjectHandle();
    pageObject.replaceKey("/Resources", resources);
    pageObject.replaceKey("/Contents", pdf.newStream(contents));
    QPDFPageDocumentHelper(pdf).addPage(pageHelper, false);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    // The JPEG's DCT stream and the imported page's streams are passed
    // through as they stand; only streams without a filter are compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    if (imported)
        writer.setMinimumPDFVersion(imported->pdfVersion(), imported->extensionLevel());
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}
