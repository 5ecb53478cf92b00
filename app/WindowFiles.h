// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

class InputList;

// The files and folders given to the window on its command line, or handed
// over by a later start: a file goes into the list as it is, whatever its
// name; a folder is scanned for the *.eps files of its whole tree, as the
// command line's --convert scans it. Paths given while others are still
// being scanned follow them, in the order they came.
class WindowFiles : public QObject
{
    Q_OBJECT

public:
    explicit WindowFiles(InputList &list, QObject *parent = nullptr);

    // `paths` of a command line started in `workingFolder`, as absolute paths
    // that still name the same files from any other folder.
    static QStringList absolute(const QStringList &paths, const QString &workingFolder);

    void add(const QStringList &paths);

Q_SIGNALS:
    // Every path given so far is in the list.
    void allAdded();

private:
    QCoro::Task<> addWaiting();

    InputList &m_list;
    QStringList m_waiting;
    bool m_adding = false;
    Lifetime m_lifetime;
};
