// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <QIcon>
#include <QIdentityProxyModel>
#include <vector>

// The input list as the window shows it: every row keeps its path, and once
// a run has reached it, an icon and a tooltip for what became of it. The
// states follow their rows when rows are removed; a list that is filled
// anew after a run starts without them.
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
    static constexpr int StateRole = Qt::UserRole + 1;

    explicit EntryStateModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // A run begins: its rows wait.
    void runStarted(int count);
    // The run has reached the entry at `position` (1-based).
    void entryStarted(int position);
    // The entry being converted has its PDF, or did not get one for `reason`.
    void entryFinished(bool converted, const QString &reason);
    // The run is over: rows it never reached wait no more.
    void runFinished();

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
    };

    void changed(int row);

    std::array<QIcon, 5> m_marks; // by State
    std::vector<Entry> m_entries;
    bool m_running = false;
};
