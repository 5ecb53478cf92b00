#pragma once

#include <QString>

// The user's base folders as the desktop's base-directory rules name them: a
// variable that is set to an absolute path wins, otherwise the folder under
// the home folder. A relative value is ignored, as those rules ask, so a
// program started in some folder never writes its settings or caches there.
namespace UserFolders {

// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();

// $XDG_CACHE_HOME, else ~/.cache.
QString cacheHome();

// $XDG_RUNTIME_DIR when it names a folder that stands; "" otherwise, since
// it has no fallback of its own.
QString runtimeFolder();

} // namespace UserFolders
