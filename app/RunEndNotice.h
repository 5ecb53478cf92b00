// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/EntryConverter.h"

#include <chrono>
#include <functional>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

class ConversionRun;
class DesktopNotification;

// Says on the desktop that a long run has ended, when the window is behind
// others by then: "Converted 4,650 of 4,700 files, 50 failed". A click on
// the notice asks for the window. A short run, or one whose end the user
// sees in the window, says nothing there.
class RunEndNotice : public QObject
{
    Q_OBJECT

public:
    struct Rule
    {
        // True while the user works in the window (or one of its boxes).
        std::function<bool()> windowActive;
        // Runs that end sooner are watched to their end anyway.
        std::chrono::milliseconds longRun = std::chrono::seconds(30);
    };

    RunEndNotice(ConversionRun &run, DesktopNotification &notification, Rule rule,
                 QObject *parent = nullptr);

    // "Converted N of M files", with ", K failed" when any did.
    static QString summary(int converted, int entries, int failed);

Q_SIGNALS:
    // The notice was clicked: the window should come forward.
    void windowWanted();

private:
    void runStarted(int entries);
    void entryFinished(const EntryResult &result);
    void runFinished();

    DesktopNotification &m_notification;
    Rule m_rule;
    QElapsedTimer m_clock;
    int m_entries = 0;
    int m_converted = 0;
    int m_failed = 0;
};
