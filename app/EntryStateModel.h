// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputs/ListedEntry.h"

#include <array>
#include <functional>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QList>

// The input list as the window shows it: every row keeps its path, and once
// a run has reached it, an icon and a tooltip for what became of it. A mark
// belongs to its entry, not to a row: rows removed, added or cleared while a
// run works leave every mark on its own file, and an entry that has left the
// list simply shows nothing. Files added after a run begin a new batch, so
// the old marks go then. A row converting for more than a few seconds says
// for how long, so a long entry does not look like a hung one.
class EntryStateModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum class State
    {
        None,
        Waiting,
        Converting,
        Converted,
        Failed,
    };

    // The state of a row as an int, for those that read it from the model.
    static constexpr int StateRole = Qt::UserRole + 2;

    // `now` gives the time in seconds, for how long a row has been converting.
    explicit EntryStateModel(std::function<double()> now, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // A run begins with these entries: they wait.
    void runStarted(const QList<EntryId> &entries);
    void entryStarted(EntryId entry);
    // The entry has its PDF, or did not get one for `reason`.
    void entryFinished(EntryId entry, bool converted, const QString &reason);
    // The run is over: entries it never reached wait no more.
    void runFinished();
    // Shows the converting row's time afresh.
    void tick();
    // Whether a row is converting now.
    bool converting() const { return m_converting != 0; }

    State state(int row) const;
    // Why the row got no PDF; "" unless it failed.
    QString reason(int row) const;
    // Rows in `state`, first to last.
    QList<int> rows(State state) const;

    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Entry
    {
        State state = State::None;
        QString reason;
        double started = 0; // when it began converting
    };

    // Whole seconds the entry has been converting; 0 unless it is.
    int secondsConverting(const Entry &entry) const;

    EntryId idAt(int row) const;
    // Repaints the entry's row, if it is still in the list.
    void changed(EntryId entry);
    void changedAll();

    std::array<QIcon, 5> m_marks; // by State
    QHash<EntryId, Entry> m_entries;
    bool m_running = false;
    EntryId m_converting = 0;
    std::function<double()> m_now;
};
