// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The names of a folder's files that match a pattern, numbered from 1. When
// nothing matches it holds a single empty position 0, so a walk over the
// positions 1 to highestPosition() visits nothing.
class NameList
{
public:
    int highestPosition() const { return m_names.isEmpty() ? 0 : int(m_names.size()); }
    QString at(int position) const
    {
        return position >= 1 && position <= m_names.size() ? m_names.at(position - 1) : QString();
    }
    const QStringList &names() const { return m_names; }

private:
    friend NameList ListFolderFiles(QString folder, QString pattern);
    QStringList m_names;
};

// Every file of `folder` (hidden files too, no folders) whose name matches the
// wildcard `pattern`, in listing order. `folder` may end in "/" or not.
NameList ListFolderFiles(QString folder, QString pattern);
