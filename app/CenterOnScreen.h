// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QWidget;

// Where a window of `window` size sits centred on `screen`: the halves are
// kept in floating point and nothing is clamped, so a window larger than the
// screen starts left of or above it.
QPointF CentredPosition(const QRectF &screen, const QSizeF &window);

// Moves the window to the centre of the primary screen, by its frame: a
// window not yet framed is centred again once its frame is known.
void CenterOnScreen(QWidget &window);
