#pragma once

#include <optional>
#include <QByteArray>
#include <QRectF>
#include <QSizeF>

// How the page of a job is laid out.
struct PageSetup
{
    // The page takes the job's own size, with no margin: an image's pixels
    // at `resolution` dots per inch, a PDF's visible box. Otherwise the page
    // is `paper`.
    bool fitToFigure = false;
    int resolution = 300;
    QSizeF paper;
    // Where the job goes on paper, in points from the page's top-left
    // corner; nothing for the whole page. An image is stretched over it, a
    // PDF's page scaled into it, its shape kept, and centred.
    std::optional<QRectF> rect;
};

// The one-page PDF of a job, whose file holds an image (JPEG, PNG, ...) or a
// PDF page. A JPEG goes into the PDF unchanged, any other image is embedded
// losslessly, and a PDF page keeps its text and vector graphics as a form
// XObject. Throws std::runtime_error, with a one-line reason, when the file
// cannot be read.
QByteArray makePdfPage(const QByteArray &jobFile, const PageSetup &setup);
