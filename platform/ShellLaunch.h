// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Starting a program or opening a file through the Shell seam, and waiting
// for the program it started.

#include "platform/ChildEnvironment.h"

#include <memory>
#include <optional>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

class ChildProcess;
class Shell;

namespace ShellLaunch {

// The window styles a launch passes to the shell.
inline constexpr qint32 Hidden = 0;
inline constexpr qint32 Normal = 1;
inline constexpr qint32 Minimised = 6;

// What launchAndWait() tells a caller that watches the start.
struct Start
{
    std::shared_ptr<ChildProcess> child; // the started program, when one was started
    // Why the shell started nothing, in the words the error reports show.
    std::optional<QString> failure;
};

// Performs `verb` on `file` through the shell. A file whose text contains
// ".EXE" in any letter case is started hidden; with no parameters and no
// folder the program gets the normal window style. Returns why the shell
// refused (a failure code, 0 to 32), or nothing when it accepted. No error
// of the shell ever leaves this routine. A program started gets
// `environment` on top of this program's.
std::optional<QString> launch(Shell &shell, const QString &file, qint32 windowStyle,
                              const QString &parameters, const QString &folder, const QString &verb,
                              std::shared_ptr<ChildProcess> *started = nullptr,
                              const ChildEnvironment &environment = {});

// Opens `file` in `folder` and waits until the started program has ended.
// A window style outside 0 to 6 becomes 6 (minimised), in the caller's
// variable too. The result is the program's exit status; when nothing was
// started (the shell refused, or handed the file to another program) there
// is nothing to wait for and the result is 0 at once.
//
// When `start` is given, the caller takes over the started program: the wait
// ends only while the caller keeps it, and is abandoned when it lets it go.
QCoro::Task<qint32> launchAndWait(Shell &shell, const QString &file, qint32 &windowStyle,
                                  const QString &folder, Start *start = nullptr,
                                  const ChildEnvironment &environment = {});

} // namespace ShellLaunch
