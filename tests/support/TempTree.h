// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

// A folder tree in a temporary folder, built from relative paths: a path
// ending in "/" is a folder, any other path a small file (its folders are
// made as needed).
class TempTree
{
public:
    explicit TempTree(const QStringList &entries = {})
    {
        for (const QString &entry : entries)
            add(entry);
    }

    bool isValid() const { return m_dir.isValid(); }

    // The tree's own folder, without a trailing "/".
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void add(const QString &relative)
    {
        if (relative.endsWith(u'/')) {
            QDir().mkpath(path(relative));
            return;
        }
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write("%!PS\n");
    }

    // A symbolic link at `relative` pointing to `target` (absolute or relative).
    bool link(const QString &relative, const QString &target) const
    {
        return QFile::link(target, path(relative));
    }

private:
    QTemporaryDir m_dir;
};
