// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/MainWindow.h"
#include "app/SystemPrinter.h"
#include "app/WidgetDialogs.h"
#include "cli/BatchMode.h"
#include "cli/CommandLine.h"
#include "convert/PrivatePipeline.h"
#include "keystore/Display.h"
#include "keystore/PrinterPreferences.h"
#include "keystore/UserFolders.h"
#include "platform/SystemServices.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <utility>

namespace {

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
        return 2;
    case CommandLineRequest::Action::Convert:
        return runBatchMode(argc, argv, request);
    case CommandLineRequest::Action::Window:
        break;
    }

    if (!displayAvailable()) {
        std::fputs("pressling: no display available (DISPLAY is not set); start it from a "
                   "desktop session or under Xvfb, or use --convert.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pressling"));
    QApplication::setApplicationVersion(QStringLiteral(PRESSLING_VERSION));
    // Lets a task bar match the window to its menu entry and icon: the id is
    // the desktop file's name (Wayland); on X11 the entry names our class.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pressling.Pressling"));

    auto dialogs = std::make_unique<WidgetDialogs>();
    WidgetDialogs &widgetDialogs = *dialogs;
    SystemServices services(std::move(dialogs), systemPrintService());
    // Each run has a folder of its own and reads the printer's preferences
    // as it starts: another window or a command-line run may convert beside
    // it, and a preference changed while it works is for the next run.
    const Platform &system = services.platform();
    MainWindow window(system, [&system] {
        return std::make_unique<PrivatePipeline>(system,
                                                 PrinterPreferences::read(*system.registry));
    });
    widgetDialogs.setFolderStart([&window] { return window.outputFolderText(); });
    widgetDialogs.setFilesStart([&window] { return window.lastAddedFolder(); });
    window.load();
    window.show();
    return app.exec();
}
