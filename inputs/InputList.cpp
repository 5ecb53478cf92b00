// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/InputList.h"

#include "platform/RuntimeError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

InputList::InputList(QObject *parent) : QAbstractListModel(parent) {}

void InputList::checkPosition(int position) const
{
    // Positions run from 1 to count(), so on an empty list every position throws.
    if (position < 1 || position > count())
        throw RuntimeError(u"Index out of bounds"_s);
}

QString InputList::entry(int position) const
{
    checkPosition(position);
    // Position 1 is row 0.
    return m_paths.at(position - 1);
}

QList<ListedEntry> InputList::snapshot() const
{
    QList<ListedEntry> entries;
    entries.reserve(m_paths.size());
    for (qsizetype row = 0; row < m_paths.size(); ++row)
        entries.append({m_ids[size_t(row)], m_paths.at(row)});
    return entries;
}

EntryId InputList::idAt(int position) const
{
    checkPosition(position);
    return m_ids[size_t(position - 1)];
}

int InputList::positionOf(EntryId id) const
{
    // Ids only grow along the list, so the row is found by halving.
    const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    // Returns the 1-based row when the id is present, else 0. For example, with ids 3, 5 and 9, id
    // 5 gives 2, while id 4 lands on 5 and gives 0.
    return found != m_ids.end() && *found == id ? int(found - m_ids.begin()) + 1 : 0;
}

void InputList::add(const QString &path)
{
    // The new row is announced at index count() before the data changes, as the model protocol
    // requires.
    beginInsertRows(QModelIndex(), count(), count());
    m_paths.append(path);
    // m_lastId only grows, so ids are never reused after remove or clear, and m_ids stays sorted
    // for positionOf.
    m_ids.push_back(++m_lastId);
    endInsertRows();
}

void InputList::addMany(const QStringList &paths)
{
    // An empty batch would give a range whose last row precedes its first, so it returns early.
    if (paths.isEmpty())
        return;
    // For example, 3 paths appended to 10 rows announce rows 10 to 12.
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(paths.size()) - 1);
    m_paths.append(paths);
    for (qsizetype k = 0; k < paths.size(); ++k)
        m_ids.push_back(++m_lastId);
    endInsertRows();
}

void InputList::remove(int position)
{
    checkPosition(position);
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_paths.removeAt(position - 1);
    // The id leaves with its path, keeping m_ids row for row with m_paths and still sorted.
    m_ids.erase(m_ids.begin() + (position - 1));
    endRemoveRows();
}

void InputList::clear()
{
    // An empty list skips the reset, so views are not rebuilt for nothing.
    if (m_paths.isEmpty())
        return;
    beginResetModel();
    m_paths.clear();
    m_ids.clear();
    endResetModel();
}

int InputList::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant InputList::data(const QModelIndex &index, int role) const
{
    // A row past count() gives an empty variant, as does any role other than these two.
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return m_paths.at(index.row());
    if (role == EntryIdRole)
        return QVariant::fromValue(m_ids[size_t(index.row())]);
    return {};
}

QVariant InputList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return u"EPS File(s)"_s;
    return {};
}
