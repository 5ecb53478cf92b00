// SPDX-License-Identifier: GPL-3.0-or-later

#include "PdfPage.h"

#include "ImportedPage.h"
#include "JobImage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <QDateTime>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <string>
#include <unistd.h>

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

// The writer's output, straight to a file. Every failed write throws, in the
// system's words: a full disk must never pass for a written page. (qpdf's
// stdio output loses such errors in the stream's buffer.)
class FileOutput : public Pipeline
{
public:
    explicit FileOutput(int fd) : Pipeline("the PDF", nullptr), m_fd(fd) {}

    void write(unsigned char const *data, size_t size) override
    {
        // The writer hands over many small pieces; they go out together.
        if (m_buffer.size() + size > Gather)
            flush();
        if (size >= Gather)
            writeOut(data, size);
        else
            m_buffer.append(reinterpret_cast<const char *>(data), size);
    }

    // The writer may finish its pipelines while unwinding, where a throw
    // would end the program; the last piece goes out in flush(), called
    // once the writer is done.
    void finish() override {}

    void flush()
    {
        writeOut(reinterpret_cast<const unsigned char *>(m_buffer.data()), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr size_t Gather = 65536;

    void writeOut(const unsigned char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throw std::runtime_error(std::strerror(errno));
            data += written;
            size -= size_t(written);
        }
    }

    int m_fd;
    std::string m_buffer;
};

std::string xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toStdString();
}

// The document information and the same as XMP, which readers that index
// or archive PDFs look at first.
void describe(QPDF &pdf, const PageMetadata &metadata)
{
    const QString producer = QStringLiteral("Pressling " PRESSLING_VERSION);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(metadata.created, Qt::UTC);
    auto info = pdf.makeIndirectObject(Object::newDictionary());
    info.replaceKey("/Title", Object::newUnicodeString(metadata.title.toStdString()));
    if (!metadata.creator.isEmpty())
        info.replaceKey("/Creator", Object::newUnicodeString(metadata.creator.toStdString()));
    info.replaceKey("/Producer", Object::newUnicodeString(producer.toStdString()));
    const std::string date = when.toString(u"'D:'yyyyMMddHHmmss'Z'").toStdString();
    info.replaceKey("/CreationDate", Object::newString(date));
    info.replaceKey("/ModDate", Object::newString(date));
    pdf.getTrailer().replaceKey("/Info", info);

    const std::string iso = when.toString(Qt::ISODate).toStdString();
    std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
        "<dc:format>application/pdf</dc:format>"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
        xmlEscaped(metadata.title) + "</rdf:li></rdf:Alt></dc:title>";
    if (!metadata.creator.isEmpty())
        xmp += "<xmp:CreatorTool>" + xmlEscaped(metadata.creator) + "</xmp:CreatorTool>";
    xmp += "<pdf:Producer>" + xmlEscaped(producer) +
           "</pdf:Producer>"
           "<xmp:CreateDate>" +
           iso +
           "</xmp:CreateDate>"
           "<xmp:ModifyDate>" +
           iso +
           "</xmp:ModifyDate>"
           "<xmp:MetadataDate>" +
           iso +
           "</xmp:MetadataDate>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    auto stream = pdf.newStream(xmp);
    stream.getDict().replaceKey("/Type", Object::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", Object::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", stream);
}

// What the page's image may hold, by the setup: see PageSetup::drawnForPage.
JobImage::Bound boundOf(const PageSetup &setup)
{
    JobImage::Bound bound;
    if (!setup.drawnForPage || (setup.fitToFigure && !setup.figure))
        return bound;
    const QSizeF points = setup.fitToFigure ? *setup.figure : setup.paper;
    const auto pixels = [&setup](double length) {
        return int(std::min(std::ceil(length * setup.resolution / 72.0), 1e9));
    };
    bound.largest = QSize(pixels(points.width()), pixels(points.height()));
    bound.of = setup.fitToFigure ? "figure's" : "paper's";
    return bound;
}

} // namespace

qint64 PageMetadata::creationTime(const QByteArray &sourceDateEpoch)
{
    bool ok = false;
    const qint64 seconds = sourceDateEpoch.toLongLong(&ok);
    return ok && seconds >= 0 ? seconds : QDateTime::currentSecsSinceEpoch();
}

PdfPage::PdfPage(const QByteArray &jobFile, const PageSetup &setup, const PageMetadata &metadata)
{
    m_pdf.emptyPDF();

    // Read first: the job's size may be the page's.
    std::optional<JobImage> image;
    QSizeF figure;
    if (ImportedPage::isPdf(jobFile)) {
        m_imported.emplace(jobFile);
        figure = m_imported->size();
    } else {
        image = JobImage::make(m_pdf, jobFile, boundOf(setup));
        figure = setup.figure.value_or(QSizeF(image->pixels) * 72.0 / setup.resolution);
    }
    const QSizeF page = setup.fitToFigure ? figure : setup.paper;
    const QRectF rect =
        setup.fitToFigure ? QRectF(QPointF(), page) : setup.rect.value_or(QRectF(QPointF(), page));

    auto pageObject = Object::newDictionary();
    pageObject.replaceKey("/Type", Object::newName("/Page"));
    pageObject.replaceKey("/MediaBox", Object::parse("[0 0 " + number(page.width()) + " " +
                                                     number(page.height()) + "]"));
    QPDFPageObjectHelper pageHelper(m_pdf.makeIndirectObject(pageObject));

    // PDF measures from the bottom-left corner.
    const double bottom = page.height() - rect.y() - rect.height();
    auto xobjects = Object::newDictionary();
    std::string contents;
    if (image) {
        xobjects.replaceKey("/Im0", image->xobject);
        contents = "q\n" + number(rect.width()) + " 0 0 " + number(rect.height()) + " " +
                   number(rect.x()) + " " + number(bottom) + " cm\n/Im0 Do\nQ\n";
    } else {
        xobjects.replaceKey("/Fm0", m_imported->formIn(m_pdf));
        const Object::Rectangle box(rect.x(), bottom, rect.right(), bottom + rect.height());
        contents =
            pageHelper.placeFormXObject(xobjects.getKey("/Fm0"), "/Fm0", box, false, true, true);
    }
    auto resources = Object::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    pageObject = pageHelper.getObjectHandle();
    pageObject.replaceKey("/Resources", resources);
    pageObject.replaceKey("/Contents", m_pdf.newStream(contents));
    QPDFPageDocumentHelper(m_pdf).addPage(pageHelper, false);
    describe(m_pdf, metadata);
}

PdfPage::~PdfPage() = default;

void PdfPage::write(int fd)
{
    FileOutput output(fd);
    QPDFWriter writer(m_pdf);
    writer.setOutputPipeline(&output);
    // The same job and setup give the same bytes, whichever machine prints.
    writer.setDeterministicID(true);
    // The JPEG's DCT stream and the imported page's streams are passed
    // through as they stand; only streams without a filter are compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    if (m_imported) {
        writer.setMinimumPDFVersion(m_imported->pdfVersion(), m_imported->extensionLevel());
        // A distilled page brings fonts and many small objects: packed and
        // compressed together they take a tenth less room (PDF 1.5). An
        // image page has five, for which a plain table is smaller.
        writer.setObjectStreamMode(qpdf_o_generate);
    }
    writer.write();
    output.flush();
}
