// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGPIPE into Qt signals on the
// event loop. The first Ctrl+C asks the batch to stop after its current file;
// a second one, SIGTERM, a closed terminal (SIGHUP) or a reader of its output
// that has gone (SIGPIPE) asks it to end at once, which it does on the event
// loop too, so the processes it started and its private folders go with it.
// Should the loop not answer, a further signal ends the program outright.
class StopSignal : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

    // The reader of the output has gone (a SIGPIPE came): a failed write
    // then ends the run as that signal does, with nothing more to say.
    static bool outputClosed();

Q_SIGNALS:
    void stopRequested();
    void endRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    int m_interrupts = 0;
};
