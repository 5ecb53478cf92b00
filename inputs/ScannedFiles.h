#pragma once

#include <QString>
#include <QStringList>

// The files a folder scan adds from one folder of the tree: every file whose
// name matches `pattern`, joined to `folder` (which ends in "/"), except those
// whose names begin with "~" (the lock and backup files editors leave beside
// a figure). The add-folder command, a dropped folder and the command line
// all scan this way.
QStringList ScannedFiles(const QString &folder, const QString &pattern);
