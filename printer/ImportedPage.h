// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <QSizeF>
#include <string>

// A job that is itself a PDF, such as a page Ghostscript distilled from a
// figure: its first page, with its text, fonts and vector graphics, becomes
// a form XObject of the printer's own PDF. The printer stays the one writer
// of the PDFs it publishes.
class ImportedPage
{
public:
    // True for the bytes of a PDF file, whatever the job's file is called.
    static bool isPdf(const QByteArray &file);

    // Reads the PDF in `file`, which must outlive this object. Throws
    // std::runtime_error, with a one-line reason, when it is damaged or has
    // no page.
    explicit ImportedPage(const QByteArray &file);

    // The visible part of the page (its CropBox within its MediaBox) as it
    // is shown, turned by the page's /Rotate, in points.
    QSizeF size() const { return m_size; }

    // The page as a form XObject of `target`, whose box is the visible part.
    // Needs this object until `target` has been written.
    QPDFObjectHandle formIn(QPDF &target);

    // What the printer's PDF must declare to carry the page's features.
    std::string pdfVersion() { return m_source.getPDFVersion(); }
    int extensionLevel() { return m_source.getExtensionLevel(); }

private:
    QPDF m_source;
    QPDFObjectHandle m_form;
    QSizeF m_size;
};
