// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/WindowFiles.h"

#include "inputs/FilesInTree.h"
#include "inputs/InputList.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// Holds the list by reference, so the list must outlive this object.
WindowFiles::WindowFiles(InputList &list, QObject *parent) : QObject(parent), m_list(list) {}

// A relative path is resolved against the working folder and then cleaned: "../figs/a.eps" started
// in /home/u/doc becomes /home/u/figs/a.eps, while an absolute path keeps its own folder.
QStringList WindowFiles::absolute(const QStringList &paths, const QString &workingFolder)
{
    const QDir folder(workingFolder);
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(QDir::cleanPath(folder.absoluteFilePath(path)));
    return absolute;
}

void WindowFiles::add(const QStringList &paths)
{
    m_waiting.append(paths);
    // Only one loop runs at a time: paths added while it waits on a scan join m_waiting and are
    // taken by that same loop, after the ones before them.
    if (!m_adding)
        addWaiting();
}

QCoro::Task<> WindowFiles::addWaiting()
{
    // The list goes away with the window, possibly in the middle of a scan.
    const Lifetime::Watch owner = m_lifetime.watch();
    m_adding = true;
    while (!m_waiting.isEmpty()) {
        const QString path = m_waiting.takeFirst();
        if (!QFileInfo(path).isDir()) {
            m_list.add(path);
            continue;
        }
        const TreeFiles tree = co_await FilesInTree(path, u"*.eps"_s);
        // Once the owner has ended, the list is not touched again.
        if (owner.ended())
            co_return;
        m_list.addMany(tree.files);
    }
    m_adding = false;
    Q_EMIT allAdded();
}
