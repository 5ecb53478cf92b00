#pragma once

// Shell32: ShellExecuteA and the wait for the program it started, over the
// Shell seam, with the shell's result convention and failure table.

#include "platform/ChildEnvironment.h"

#include <memory>
#include <optional>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

class ChildProcess;
class Shell;

// Why the shell refused a request: kept for the caller to look at, never
// shown to the user and never raised.
struct ShellFailure
{
    qint32 number = 0;
    QString source;      // "<program name>.GShell"
    QString description; // the words for the shell's failure code
};

// What ShellOpenAndWait can tell a caller that watches the start.
struct ShellStart
{
    std::shared_ptr<ChildProcess> child; // the started program, when one was started
    std::optional<ShellFailure> failure; // why nothing was started
};

// Performs `verb` on `file` through the shell. A file whose text contains
// ".EXE" in any letter case is started hidden; with no parameters and no
// folder the program gets the normal window style. Returns the shell's
// result; on a failure code (0 to 32) `failure` receives its record. No
// error of the shell ever leaves this routine. A program started gets
// `environment` on top of this program's.
qint32 ShellOpen(Shell &shell, const QString &file, qint32 windowStyle, const QString &parameters,
                 const QString &folder, const QString &verb, std::optional<ShellFailure> &failure,
                 std::shared_ptr<ChildProcess> *started = nullptr,
                 const ChildEnvironment &environment = {});

// Opens `file` in `folder` and waits until the started program has ended.
// A window style outside 0 to 6 becomes 6 (minimised), in the caller's
// variable too. The result is the program's exit status; when the shell
// refused, it is the failure's error number plus 0x80040000 (0 when that sum
// does not fit in 32 bits), returned at once; when the shell handed the file
// to another program there is nothing to wait for and the result is 0.
//
// When `start` is given, the caller takes over the started program: the wait
// ends only while the caller keeps it, and is abandoned when it lets it go.
QCoro::Task<qint32> ShellOpenAndWait(Shell &shell, const QString &file, qint32 &windowStyle,
                                     const QString &folder, ShellStart *start = nullptr,
                                     const ChildEnvironment &environment = {});
