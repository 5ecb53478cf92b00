// SPDX-License-Identifier: GPL-3.0-or-later

#include "ImportedPage.h"

#include <algorithm>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <stdexcept>

namespace {

using Rectangle = QPDFObjectHandle::Rectangle;

Rectangle normalised(const Rectangle &r)
{
    return Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                     std::max(r.lly, r.ury));
}

// What a reader shows of a page: the CropBox, clipped to the MediaBox.
Rectangle visibleBox(QPDFPageObjectHelper &page)
{
    const Rectangle media = normalised(page.getMediaBox().getArrayAsRectangle());
    const Rectangle crop = normalised(page.getCropBox().getArrayAsRectangle());
    const Rectangle shown(std::max(media.llx, crop.llx), std::max(media.lly, crop.lly),
                          std::min(media.urx, crop.urx), std::min(media.ury, crop.ury));
    return shown.llx < shown.urx && shown.lly < shown.ury ? shown : media;
}

} // namespace

bool ImportedPage::isPdf(const QByteArray &file)
{
    return file.startsWith("%PDF-");
}

ImportedPage::ImportedPage(const QByteArray &file)
{
    // A damaged file that qpdf can mend prints; one it cannot throws.
    m_source.setSuppressWarnings(true);
    m_source.processMemoryFile("the PDF", file.constData(), size_t(file.size()));
    auto pages = QPDFPageDocumentHelper(m_source).getAllPages();
    if (pages.empty())
        throw std::runtime_error("the PDF has no page");
    QPDFPageObjectHelper &page = pages.front();
    const Rectangle visible = visibleBox(page);
    if (visible.urx - visible.llx <= 0 || visible.ury - visible.lly <= 0)
        throw std::runtime_error("the PDF's page has no size");
    // The form's box is the page's TrimBox, which is also the box its
    // rotation turns about; the visible part is what must show.
    page.getObjectHandle().replaceKey("/TrimBox", QPDFObjectHandle::newFromRectangle(visible));
    m_form = page.getFormXObjectForPage(true);

    QPDFObjectHandle matrix = m_form.getDict().getKey("/Matrix");
    const Rectangle shown =
        (matrix.isMatrix() ? QPDFMatrix(matrix.getArrayAsMatrix()) : QPDFMatrix())
            .transformRectangle(visible);
    m_size = QSizeF(shown.urx - shown.llx, shown.ury - shown.lly);
}

QPDFObjectHandle ImportedPage::formIn(QPDF &target)
{
    return target.copyForeignObject(m_form);
}
