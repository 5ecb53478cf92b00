// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/HeldFolder.h"

#include <QString>
#include <QStringList>

// The folder where each input is staged as current.eps for the rasterising
// script, always given with a trailing "/".
//
// Whoever can write to that folder, or to a folder above it, can swap the
// staged copy, or plant a link where the image or the PDF's staging name will
// be written, so it must be ours alone: a folder that others may write to is
// never used, and a run holds its staging folder by handle.
namespace StagingFolder {

// The names the stage and the script share: the staged input, and the page
// the script leaves, one of four kinds (a lossless page of a CMYK figure is
// a PAM file of ink amounts). The script spells them too, as the other side
// of this contract; nothing else does.
inline const QString InputName = QStringLiteral("current.eps");
inline const QString JpegPageName = QStringLiteral("current.jpg");
inline const QString PngPageName = QStringLiteral("current.png");
inline const QString PamPageName = QStringLiteral("current.pam");
inline const QString PdfPageName = QStringLiteral("current.pdf");

// What the script leaves beside the page for the printer: "Name: value"
// lines (Size).
inline const QString JobNoteName = QStringLiteral("current.job");

// Every name the script may leave a page under, so a stale one of any kind
// can be cleared before an entry.
inline const QStringList PageNames{JpegPageName, PngPageName, PamPageName, PdfPageName};

// Holds `folder`, creating it (and the folders above it that are missing)
// for this user alone, mode 0700. Not held when it, or a folder above it, is
// not this user's (or root's) alone; `why` then says why, in one line.
HeldFolder hold(const QString &folder, QString *why);

// hold() for a moment: "" when the folder can be used, otherwise why not.
QString makePrivate(const QString &folder);

} // namespace StagingFolder
