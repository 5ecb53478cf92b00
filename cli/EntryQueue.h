// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <deque>
#include <QHash>
#include <QList>
#include <QString>

// Hands the entries of a list to the workers that convert them at once, in
// list order. Two entries with the same PDF path must end as a serial run
// ends, with the later entry's PDF: so an entry whose PDF path a worker
// already has in hand (converting it, or waiting to) goes to that worker,
// behind the earlier one, and the next entry goes to the asking worker
// instead. With one worker this is plain list order.
class EntryQueue
{
public:
    // `outputPaths`: each entry's PDF path, in list order; "" for an entry
    // that has none, which clashes with nothing.
    explicit EntryQueue(QList<QString> outputPaths);

    // The position (from 1) of the entry `worker` converts next, or 0 when
    // nothing is left for it. The worker reports back with finished().
    int next(int worker);
    void finished(int position);

    // Nothing more is handed out; the entries in hand are finished first.
    void stop() { m_stopped = true; }

private:
    struct Holder
    {
        int worker = 0;
        int entries = 0; // in hand: converting or waiting behind
    };

    void take(int worker, int position);

    QList<QString> m_outputPaths;
    QHash<QString, Holder> m_holders;
    QHash<int, std::deque<int>> m_waiting; // per worker
    int m_nextPosition = 1;
    bool m_stopped = false;
};
