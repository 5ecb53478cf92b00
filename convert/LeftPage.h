// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/RenderedPage.h"

#include <optional>
#include <QString>
#include <QStringList>

// The page the rasterising script left in the staging folder, as a
// RenderedPage: its kind by its name, its colour model from its own header,
// and the figure's box in points from the note the script leaves beside it.
// The figure's title and creator are not the script's to say.
namespace LeftPage {

// The first of `names` (page files of the kinds the run asked for) that
// lies in `folder`; nothing when there is none.
std::optional<RenderedPage> find(const QString &folder, const QStringList &names);

// The colour model of a page file: a PAM page holds ink amounts (CMYK), a
// JPEG says its number of components (1 grey, 3 RGB, 4 CMYK), a PNG its
// colour type, and a vector page is drawn in RGB. RGB when the header does
// not say.
RenderedPage::Colour colourOf(const QString &path, RenderedPage::Kind kind);

} // namespace LeftPage
