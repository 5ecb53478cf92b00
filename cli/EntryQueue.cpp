// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/EntryQueue.h"

EntryQueue::EntryQueue(QList<QString> outputPaths) : m_outputPaths(std::move(outputPaths)) {}

// Entries already queued behind this worker come first, oldest first; then the list is walked
// onward, each clashing entry is queued to its path's holder, and the first free one is taken.
int EntryQueue::next(int worker)
{
    if (m_stopped)
        return 0;
    if (std::deque<int> &waiting = m_waiting[worker]; !waiting.empty()) {
        const int position = waiting.front();
        waiting.pop_front();
        return position;
    }
    while (m_nextPosition <= m_outputPaths.size()) {
        const int position = m_nextPosition++;
        const QString &path = m_outputPaths.at(position - 1);
        const auto holder = m_holders.constFind(path);
        if (path.isEmpty() || holder == m_holders.cend() || holder->worker == worker) {
            take(worker, position);
            return position;
        }
        // Example: worker 1 holds entry 1's path; worker 2 reaching entry 3 with that same path
        // queues it behind worker 1 and goes on to entry 4.
        take(holder->worker, position);
        m_waiting[holder->worker].push_back(position);
    }
    return 0;
}

void EntryQueue::take(int worker, int position)
{
    const QString &path = m_outputPaths.at(position - 1);
    if (path.isEmpty())
        return;
    Holder &holder = m_holders[path];
    holder.worker = worker;
    ++holder.entries;
}

void EntryQueue::finished(int position)
{
    const QString &path = m_outputPaths.at(position - 1);
    const auto holder = m_holders.find(path);
    // The path is freed only when its last entry in hand finishes.
    if (holder != m_holders.end() && --holder->entries == 0)
        m_holders.erase(holder);
}
