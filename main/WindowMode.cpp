// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowMode.h"

#include "app/DesktopNotification.h"
#include "app/MainWindow.h"
#include "app/RunEndNotice.h"
#include "app/SingleInstance.h"
#include "app/SystemPrinter.h"
#include "app/WidgetDialogs.h"
#include "app/WindowFiles.h"
#include "cli/CommandLine.h"
#include "convert/PrivatePipeline.h"
#include "keystore/PrinterPreferences.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <memory>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void bringForward(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runWindowMode(int argc, char *argv[])
{
    // Qt takes its own options (-style fusion, -platform xcb ...) from the
    // words before "--"; every word after it is a path, whatever it looks
    // like.
    const int optionsEnd =
        int(std::find_if(argv + 1, argv + argc,
                         [](const char *word) { return qstrcmp(word, "--") == 0; }) -
            argv);
    QStringList paths;
    for (int i = optionsEnd; i < argc; ++i)
        paths.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = optionsEnd;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(u"Pressling"_s);
    QApplication::setApplicationVersion(QStringLiteral(PRESSLING_VERSION));
    // Lets a task bar match the window to its menu entry and icon: the id is
    // the desktop file's name (Wayland); on X11 the entry names our class.
    QGuiApplication::setDesktopFileName(u"example.pressling.Pressling"_s);
    const CommandLineRequest request =
        parseCommandLine(QApplication::arguments().mid(1) + std::move(paths));
    // Made absolute here: the window that lists them may have started in
    // another folder.
    const QStringList files = WindowFiles::absolute(request.paths, QDir::currentPath());

    SingleInstance place(SingleInstance::userSocketPath());
    // When the window that holds the place cannot be reached, this one opens
    // beside it rather than lose the files.
    if (!request.newWindow && !place.claim() && place.handOver(files))
        return 0;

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
    QObject::connect(&place, &SingleInstance::filesReceived, &window,
                     [&window](const QStringList &given) {
                         window.addFiles(given);
                         bringForward(window);
                     });

    DesktopNotification notification;
    RunEndNotice notice(window.conversionRun(), notification,
                        {[&window] { return window.isActiveWindow(); }});
    QObject::connect(&notice, &RunEndNotice::windowWanted, &window,
                     [&window] { bringForward(window); });

    window.load();
    window.show();
    if (!files.isEmpty())
        window.addFiles(files);
    return app.exec();
}
