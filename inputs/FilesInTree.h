#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// Every file of `folder` and of all its subfolders whose name matches
// `pattern`, as the add-folder command finds them: folder by folder, level by
// level, names beginning with "~" left out, a path under the root repaired.
// The window, if any, stays live while a large tree is searched.
QCoro::Task<QStringList> FilesInTree(QString folder, QString pattern);
