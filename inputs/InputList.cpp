// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/InputList.h"

#include "platform/RuntimeError.h"

using namespace Qt::StringLiterals;

InputList::InputList(QObject *parent) : QAbstractListModel(parent) {}

void InputList::checkPosition(int position) const
{
    if (position < 1 || position > count())
        throw RuntimeError(u"Index out of bounds"_s);
}

QString InputList::entry(int position) const
{
    checkPosition(position);
    return m_paths.at(position - 1);
}

void InputList::add(const QString &path)
{
    beginInsertRows(QModelIndex(), count(), count());
    m_paths.append(path);
    endInsertRows();
}

void InputList::addMany(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(paths.size()) - 1);
    m_paths.append(paths);
    endInsertRows();
}

void InputList::remove(int position)
{
    checkPosition(position);
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_paths.removeAt(position - 1);
    endRemoveRows();
}

void InputList::clear()
{
    if (m_paths.isEmpty())
        return;
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

int InputList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant InputList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return m_paths.at(index.row());
    return {};
}

QVariant InputList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return u"EPS File(s)"_s;
    return {};
}
