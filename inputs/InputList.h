// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputs/ListedEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <vector>

// The files the next conversion will process, in the order they were added.
// The rows of this model are the list itself: the view shows them and the
// conversion run reads them, nobody keeps a second copy. It never sorts and
// never drops duplicates.
class InputList : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit InputList(QObject *parent = nullptr);

    // Positions are counted from 1, as the conversion run numbers its entries.
    int count() const { return static_cast<int>(m_paths.size()); }
    QString entry(int position) const;
    // The whole list as it is now: what a run converts, whatever is edited
    // while it works.
    QStringList entries() const { return m_paths; }
    QList<ListedEntry> snapshot() const;
    EntryId idAt(int position) const;
    // Where the entry stands now, from 1; 0 once it has left the list.
    int positionOf(EntryId id) const;

    // The role under which data() gives a row's EntryId.
    static constexpr int EntryIdRole = Qt::UserRole + 1;

    void add(const QString &path);
    // Appends many paths in one step: views with 100,000 rows stay smooth.
    void addMany(const QStringList &paths);
    void remove(int position);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void checkPosition(int position) const;

    QStringList m_paths;
    std::vector<EntryId> m_ids; // beside m_paths, row for row
    EntryId m_lastId = 0;
};
