#pragma once

#include "platform/HeldFolder.h"

#include <QString>

// The folder where each input is staged as current.eps for the rasterising
// script, always given with a trailing "/".
//
// Whoever can write to that folder, or to a folder above it, can swap the
// staged copy, or plant a link where the image or the PDF's staging name will
// be written, so it must be ours alone: a folder that others may write to is
// never used, and a run holds its staging folder by handle.
namespace StagingFolder {

// The application's ps folder when this user may write to it and nobody else
// may (a copy run from its build folder or installed in the user's own
// folders); otherwise a folder of the user's own, $XDG_CACHE_HOME/pressling/ps/
// (by default ~/.cache/pressling/ps/).
QString choose(const QString &applicationFolder);

QString perUser();

// Holds `folder`, creating it (and the folders above it that are missing)
// for this user alone, mode 0700. Not held when it, or a folder above it, is
// not this user's (or root's) alone; `why` then says why, in one line.
HeldFolder hold(const QString &folder, QString *why);

// hold() for a moment: "" when the folder can be used, otherwise why not.
QString makePrivate(const QString &folder);

} // namespace StagingFolder
