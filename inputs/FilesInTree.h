// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// What a scan of a folder tree found.
struct TreeFiles
{
    QStringList files;
    // A matching entry that is not a file (a pipe, a socket, a device, a
    // dangling link), with why; `before` is the number of files found before
    // it, so it can be said in its place among them.
    struct PassedOver
    {
        QString path;
        QString why;
        int before = 0;
    };
    QList<PassedOver> passedOver;
};

// Every file of `folder` and of all its subfolders whose name matches
// `pattern`, as the add-folder command finds them: folder by folder, level by
// level, names beginning with "~" left out, a path under the root repaired.
// Each folder's entries that are not files follow its files. The window, if
// any, stays live while a large tree is searched.
QCoro::Task<TreeFiles> FilesInTree(QString folder, QString pattern);
