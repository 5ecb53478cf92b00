// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

// Holds a coroutine (a stage, a question, a folder scan) until a test opens
// it, to look at the program mid-run.
class Gate : public QObject
{
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    void close() { m_open = false; }

Q_SIGNALS:
    void opened();

private:
    bool m_open = true;
};
