// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/ScannedFiles.h"

ScannedFiles::ScannedFiles(const QString &folder, const QString &pattern)
    : m_folder(folder), m_listing(folder, pattern, DirectoryListing::Kinds::Files)
{}

QStringList ScannedFiles::next(QDeadlineTimer deadline)
{
    // The listing decides how much it reads before the deadline. An empty batch does not mean the
    // end; atEnd() says that.
    const QStringList names = m_listing.next(deadline);
    QStringList files;
    files.reserve(names.size());
    for (const QString &name : names) {
        // The "~" filter runs on each batch after the pattern has matched, so a batch of names can
        // shrink to no files at all.
        if (!name.startsWith(u'~'))
            files.append(m_folder + name);
    }
    return files;
}

QList<DirectoryListing::PassedOver> ScannedFiles::passedOver() const
{
    QList<DirectoryListing::PassedOver> found;
    // Each entry is taken by copy, so its name can be joined to the folder. Names beginning with
    // "~" are dropped here too, as in next().
    for (DirectoryListing::PassedOver entry : m_listing.passedOver()) {
        if (entry.name.startsWith(u'~'))
            continue;
        entry.name = m_folder + entry.name;
        found.append(std::move(entry));
    }
    return found;
}
