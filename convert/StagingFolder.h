#pragma once

#include <QString>

// The folder where each input is staged as current.eps for the rasterising
// script, always given with a trailing "/".
namespace StagingFolder {

// The application's ps folder when this user may write to it (a copy run
// from its build folder or installed in the user's own folders); otherwise
// a folder of the user's own, $XDG_CACHE_HOME/pressling/ps/ (by default
// ~/.cache/pressling/ps/).
QString choose(const QString &applicationFolder);

QString perUser();

} // namespace StagingFolder
