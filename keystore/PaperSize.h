// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QSize>
#include <QString>
#include <QStringList>

class RegistryStore;

// The paper of the PDF printer. The rasterising script draws its page on the
// same paper, so that stretching its image over the printer's page keeps the
// figure's shape; both follow the rule of forPdfWriter().
namespace PaperSize {

// The paper of a name as the system's paper library spells it ("a4",
// "letter", "legal", ...), in any letter case, in whole points (portrait);
// nothing for an unknown name. Points rather than a QPageSize, so that the
// printer program can read its paper without loading Qt's GUI library.
std::optional<QSize> fromName(const QString &name);

// The paper as a person knows it, with its size: "A4, 210 x 297 mm",
// "Letter, 8.5 x 11 in". An unknown name comes back as it is.
QString label(const QString &name);

// Every name fromName() knows, in lower case, the ISO sizes first.
QStringList names();

// The system's default paper name, looked up as the paper library does: the
// PAPERSIZE variable, else the first word of the file named by PAPERCONF or
// of /etc/papersize. "" when none is set.
QString systemName();

// The value PaperSize under the printer's key when it names a paper, else the
// system's default paper, else "a4"; in lower case.
QString nameForPdfWriter(const RegistryStore &store);

// The paper of nameForPdfWriter(), in whole points.
QSize forPdfWriter(const RegistryStore &store);

} // namespace PaperSize
