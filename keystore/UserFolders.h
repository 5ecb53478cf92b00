// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The user's base folders as the desktop's base-directory rules name them: a
// variable that is set to an absolute path wins, otherwise the folder under
// the home folder. A relative value is ignored, as those rules ask, so a
// program started in some folder never writes its settings or caches there.
// The window, the command line and the printer program all ask here, so they
// agree on where the user's files are.
namespace UserFolders {

// $HOME when it is an absolute path, else the home the user database gives
// the effective user (a service or `env -i` may start us without HOME); ""
// when neither names one.
QString home();

// The choice home() makes, given $HOME and the user database's home (null
// when the user has no entry).
QString chooseHome(const QString &homeVariable, const char *databaseHome);

// Why no home folder is known, for a refusal before anything is written;
// "" when home() names one.
QString missingHomeReason();

// $XDG_CONFIG_HOME, else ~/.config; "" when neither is known.
QString configHome();

// $XDG_CACHE_HOME, else ~/.cache; "" when neither is known.
QString cacheHome();

// $XDG_RUNTIME_DIR when it names a folder that stands; "" otherwise, since
// it has no fallback of its own.
QString runtimeFolder();

} // namespace UserFolders
