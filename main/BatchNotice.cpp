// SPDX-License-Identifier: GPL-3.0-or-later

#include "BatchNotice.h"

#include "app/DesktopNotification.h"
#include "app/RunEndNotice.h"

#include <QFileInfo>
#include <QGuiApplication>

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
