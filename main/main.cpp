// SPDX-License-Identifier: GPL-3.0-or-later

#include "BatchNotice.h"
#include "cli/BatchMode.h"
#include "cli/CommandLine.h"
#include "keystore/Display.h"
#include "keystore/UserFolders.h"
#include "WindowMode.h"

#include <cstdio>

namespace {

// Skips argv[0], the program's own name; each word is decoded with the local 8-bit encoding.
QStringList argumentsAfterProgram(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLineRequest request = parseCommandLine(argumentsAfterProgram(argc, argv));
    // The settings, the caches and the run folders all live under the home
    // folder: without one there is nowhere safe to put them.
    const bool needsHome = request.action == CommandLineRequest::Action::Convert ||
                           request.action == CommandLineRequest::Action::Window;
    // The home check comes before the dispatch but applies only to Convert and Window, so Help,
    // Version and usage errors still answer without a home.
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
        // A usage error from a file-manager start is also shown on the desktop, where no terminal
        // shows stderr.
        if (request.notify)
            notifyRefusal(argv[0], request.error);
        return 2;
    case CommandLineRequest::Action::Convert:
        // Convert never reaches the display check below; its end is announced on the desktop only
        // when notify was asked for, otherwise an empty BatchEnded is passed.
        return runBatchMode(argc, argv, request,
                            request.notify ? BatchEnded(notifyBatchEnd) : BatchEnded());
    case CommandLineRequest::Action::Window:
        break;
    }

    // Reached only for Window: the display is checked after the home, so a batch conversion never
    // needs one.
    if (!displayAvailable()) {
        std::fputs("pressling: no display available (DISPLAY is not set); start it from a "
                   "desktop session or under Xvfb, or use --convert.\n",
                   stderr);
        return 1;
    }
    return runWindowMode(argc, argv);
}
