#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

// The one-page PDF of a job: a page of `page` points with the image of
// `imageFile` (the bytes of a JPEG, PNG, ... file) stretched over `rect`,
// given in points from the page's top-left corner. A JPEG goes into the PDF
// unchanged; any other image is decoded and embedded losslessly. Throws
// std::runtime_error, with a one-line reason, when the image cannot be read.
QByteArray makePdfPage(const QByteArray &imageFile, QSizeF page, QRectF rect);
