// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

// How far a run has been asked to stop, shared by everything that works for
// it: the run's loop asks it before each entry, the entry's stages hear
// when it must end now. One token per run; it only ever goes further.
class StopToken : public QObject
{
    Q_OBJECT

public:
    enum class Stop
    {
        No,
        AfterEntry, // the entry at work finishes; none starts after it
        Now,        // the entry at work is given up at once
    };

    using QObject::QObject;

    Stop stop() const { return m_stop; }
    // No entry is to start any more.
    bool stopping() const { return m_stop != Stop::No; }
    bool stoppingNow() const { return m_stop == Stop::Now; }

    void stopAfterEntry()
    {
        if (m_stop == Stop::No)
            m_stop = Stop::AfterEntry;
    }
    void stopNow()
    {
        if (m_stop == Stop::Now)
            return;
        m_stop = Stop::Now;
        Q_EMIT stoppedNow();
    }

Q_SIGNALS:
    void stoppedNow();

private:
    Stop m_stop = Stop::No;
};
