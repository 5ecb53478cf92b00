#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl+C (SIGINT) and SIGTERM into Qt signals on the event loop. The
// first Ctrl+C asks the batch to stop after its current file; a second one,
// or SIGTERM, asks it to end at once, which it does on the event loop too, so
// the processes it started and its private folders go with it. Should the
// loop not answer, a further signal ends the program outright.
class StopSignal : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

Q_SIGNALS:
    void stopRequested();
    void endRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    int m_interrupts = 0;
};
