// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The run's progress on the program's task bar button, where the desktop
// shows one: KDE Plasma and GNOME's docks read the launcher entry signal on
// the session bus. Without a session bus nothing is sent.
class TaskBarProgress
{
public:
    // `desktopFile` names the program's .desktop file, without ".desktop".
    explicit TaskBarProgress(QString desktopFile);

    // `fraction` from 0 to 1 while a run works.
    void show(double fraction);
    // The run has ended: the button shows no progress.
    void hide();

private:
    void send(double fraction, bool visible);

    QString m_application;
};
