// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// Small picture files made on the spot, so no test depends on a sample.
namespace TestImages {

// A JPEG of `size` filled with `colour`, saved as one grey or three colour components.
QByteArray jpeg(QSize size, QColor colour = Qt::red, bool grey = false);

// A PNG with a colour gradient, so every sample counts; with an alpha channel on request.
QByteArray png(QSize size, bool alpha = false);

// Writes the bytes to a new file; false when it could not.
bool write(const QString &path, const QByteArray &bytes);

} // namespace TestImages
