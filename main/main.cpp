// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DesktopNotification.h"
#include "app/RunEndNotice.h"
#include "cli/BatchMode.h"
#include "cli/CommandLine.h"
#include "keystore/Display.h"
#include "keystore/UserFolders.h"
#include "WindowMode.h"

#include <cstdio>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

QStringList argumentsAfterProgram(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A run started from a file manager ("Convert to PDF") has no terminal to
// write to: its end is said on the desktop.
void notifyBatchEnd(int converted, int failed, const QString &outputFolder, const QString &refusal)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pressling.Pressling"));
    DesktopNotification notification;
    if (!refusal.isEmpty()) {
        notification.show(QStringLiteral("Nothing converted"), refusal, false);
        notification.waitUntilShown();
        return;
    }
    const QString folder =
        outputFolder.endsWith(u'/') ? outputFolder : QFileInfo(outputFolder).absolutePath();
    notification.show(RunEndNotice::summary(converted, converted + failed, failed),
                      QStringLiteral("PDF files in %1").arg(folder), false);
    notification.waitUntilShown();
}

// As above, for a run refused before it started ("Convert to PDF" chosen
// with no file selected).
void notifyRefusal(char *program, const QString &why)
{
    // Qt gets none of the user's arguments, as in a run.
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    int qtArgc = 3;
    char *qtArgv[] = {program, platformOption, offscreen, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(QStringLiteral("Pressling"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pressling.Pressling"));
    DesktopNotification notification;
    notification.show(QStringLiteral("Nothing converted"), why, false);
    notification.waitUntilShown();
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLineRequest request = parseCommandLine(argumentsAfterProgram(argc, argv));
    // The settings, the caches and the run folders all live under the home
    // folder: without one there is nowhere safe to put them.
    const bool needsHome = request.action == CommandLineRequest::Action::Convert ||
                           request.action == CommandLineRequest::Action::Window;
    if (const QString why = UserFolders::missingHomeReason(); needsHome && !why.isEmpty()) {
        std::fprintf(stderr, "pressling: %s\n", qPrintable(why));
        return 1;
    }
    switch (request.action) {
    case CommandLineRequest::Action::Help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case CommandLineRequest::Action::Version:
        std::puts("pressling " PRESSLING_VERSION);
        return 0;
    case CommandLineRequest::Action::UsageError:
        std::fprintf(stderr, "pressling: %s\nTry 'pressling --help' for more information.\n",
                     qPrintable(request.error));
        if (request.notify)
            notifyRefusal(argv[0], request.error);
        return 2;
    case CommandLineRequest::Action::Convert:
        return runBatchMode(argc, argv, request,
                            request.notify ? BatchEnded(notifyBatchEnd) : BatchEnded());
    case CommandLineRequest::Action::Window:
        break;
    }

    if (!displayAvailable()) {
        std::fputs("pressling: no display available (DISPLAY is not set); start it from a "
                   "desktop session or under Xvfb, or use --convert.\n",
                   stderr);
        return 1;
    }
    return runWindowMode(argc, argv);
}
