// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DirectoryListing.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

// The files a folder scan adds from one folder of the tree: every file whose
// name matches `pattern`, joined to `folder` (which ends in "/"), except those
// whose names begin with "~" (the lock and backup files editors leave beside
// a figure). The add-folder command, a dropped folder and the command line
// all scan this way, a piece at a time: one folder may hold 100,000 files.
class ScannedFiles
{
public:
    ScannedFiles(const QString &folder, const QString &pattern);

    // The next files in listing order, working until `deadline`; perhaps none
    // while the folder is still being read.
    QStringList next(QDeadlineTimer deadline);

    // Every file has been handed out.
    bool atEnd() const { return m_listing.atEnd(); }

    // The matching entries that are not files (pipes, sockets, devices,
    // dangling links), joined to the folder, each with why; whole once
    // atEnd(). The window passes over them; the command line says so.
    QList<DirectoryListing::PassedOver> passedOver() const;

private:
    QString m_folder;
    DirectoryListing::Listing m_listing;
};
