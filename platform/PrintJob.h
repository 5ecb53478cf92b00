// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

// One page handed to a printer. The printer moves it on; whoever waits for
// the page watches stateChanged().
class PrintJob : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Starting, // being handed to the printer
        Printing, // the printer has taken it
        Done,     // the printer has finished it
        Failed,   // the printer could not print it; message() says why
    };

    explicit PrintJob(State state = State::Starting) : m_state(state) {}

    State state() const { return m_state; }
    bool isFinished() const { return m_state == State::Done || m_state == State::Failed; }
    QString message() const { return m_message; }

    // A finished job stays as it ended.
    void advance(State state, const QString &message = {})
    {
        if (isFinished() || state == m_state)
            return;
        m_state = state;
        m_message = message;
        Q_EMIT stateChanged();
    }

Q_SIGNALS:
    void stateChanged();

private:
    State m_state;
    QString m_message;
};
