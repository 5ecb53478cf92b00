// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ImportedPage.h"
#include "keystore/PdfWriterOptions.h"

#include <optional>
#include <QByteArray>
#include <qpdf/QPDF.hh>
#include <QRectF>
#include <QSizeF>
#include <QString>

// How the page of a job is laid out.
struct PageSetup
{
    // The page takes the job's own size, with no margin: an image's pixels
    // at `resolution` dots per inch, a PDF's visible box. Otherwise the page
    // is `paper`.
    bool fitToFigure = false;
    int resolution = PdfWriterOptions().resolution;
    QSizeF paper;
    // Where the job goes on paper, in points from the page's top-left
    // corner; nothing for the whole page. An image is stretched over it, a
    // PDF's page scaled into it, its shape kept, and centred.
    std::optional<QRectF> rect;
    // The figure's own size in points, when known: the page's size when it
    // is fitted to an image of the figure.
    std::optional<QSizeF> figure;
    // The image was drawn for this page, at `resolution`: it may not have
    // more pixels than the figure (or, without one, the paper) at that
    // resolution. An image of the user's own is only kept to a sane size.
    bool drawnForPage = false;
};

// What the PDF says of itself, in its document information and as XMP.
struct PageMetadata
{
    QString title;
    QString creator; // none when empty
    // When the PDF was made, in seconds since 1970 (UTC).
    qint64 created = 0;

    // `sourceDateEpoch` (SOURCE_DATE_EPOCH: whole seconds) when it is set, so
    // that a build or a test gets the same bytes each time; otherwise now.
    static qint64 creationTime(const QByteArray &sourceDateEpoch);
};

// The one-page PDF of a job, whose file holds an image (JPEG, PNG, ...) or a
// PDF page. A JPEG goes into the PDF unchanged, any other image is embedded
// losslessly, and a PDF page keeps its text and vector graphics as a form
// XObject.
class PdfPage
{
public:
    // Reads the job in `jobFile`, which must outlive this object; the PDF
    // carries `metadata`. Throws
    // std::runtime_error, with a one-line reason, when it cannot be read.
    PdfPage(const QByteArray &jobFile, const PageSetup &setup, const PageMetadata &metadata = {});
    ~PdfPage();
    PdfPage(const PdfPage &) = delete;
    PdfPage &operator=(const PdfPage &) = delete;

    // Writes the PDF to the file descriptor `fd` as it is made, so that a
    // page of many megabytes is not copied about in memory first. Throws
    // std::runtime_error, in the system's words, when it cannot be written.
    void write(int fd);

private:
    // The imported page's document must outlive the writing.
    std::optional<ImportedPage> m_imported;
    QPDF m_pdf;
};
