// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "inputs/ScanStop.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

class InputList;
class QMimeData;

// Files and folders dropped on the list: a file is added as it is, whatever
// its name; a folder is searched with all its subfolders and every file in
// it is added, except names that begin with "~".
class DropHandler : public QObject
{
    Q_OBJECT

public:
    explicit DropHandler(InputList &list, QObject *parent = nullptr);

    // The local files and folders that a drag carries, in the drag source's
    // order; empty when it carries none (text, web addresses), which cannot
    // be dropped.
    static QStringList droppedPaths(const QMimeData &data);

    // Adds the dropped paths in their order. A path that no longer exists or
    // cannot be read is skipped; the rest of the drop still goes in.
    QCoro::Task<> addDropped(QStringList paths);
    // Ends the folder scans under way at their next pause; what they have
    // added stays, and the rest of their drops is left out.
    void stopScan() { m_stop.stop(); }

private:
    InputList &m_list;
    Lifetime m_lifetime;
    ScanStop m_stop;
};
