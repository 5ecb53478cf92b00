#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl+C (SIGINT) and SIGTERM into a Qt signal on the event loop, so a
// batch can stop after its current file. A second Ctrl+C ends the program at
// once, as users expect of a stuck command.
class StopSignal : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

Q_SIGNALS:
    void stopRequested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
