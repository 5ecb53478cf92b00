// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/OutputFolderCheck.h"

#include <cerrno>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

// "/out/fig" gives "/out", "/out/" gives "/out", "/x" gives "/", and "fig" gives ".".
QString outputFolderOf(const QString &folderText)
{
    const qsizetype slash = folderText.lastIndexOf(u'/');
    if (slash < 0)
        return u"."_s;
    return slash == 0 ? u"/"_s : folderText.left(slash);
}

QString folderTextForRun(const QString &folderText)
{
    // Empty text, text already ending in "/", and text that is not an existing folder are returned
    // unchanged.
    if (folderText.isEmpty() || folderText.endsWith(u'/') || !QFileInfo(folderText).isDir())
        return folderText;
    return folderText + u'/';
}

QString whyOutputFolderUnusable(const QString &folderText)
{
    const QString folder = outputFolderOf(folderText);
    // What is wrong shows where the path stops: "/tmp/x/new/" wants /tmp/x,
    // and "/notes.txt/new/" meets a file on the way.
    QString missing;
    QString there = folder;
    // Climbs parents until one exists; `missing` ends as the highest absent one. For "/tmp/x/new/"
    // with /tmp present, that is /tmp/x.
    while (!QFileInfo::exists(there)) {
        missing = there;
        there = QFileInfo(there).absolutePath();
    }
    if (!QFileInfo(there).isDir())
        return u"The output folder %1 cannot be used: %2 is a file, not a folder."_s.arg(folderText,
                                                                                         there);
    if (missing == folder)
        return u"The output folder %1 does not exist."_s.arg(folderText);
    if (!missing.isEmpty())
        return u"The output folder %1 does not exist: there is no %2."_s.arg(folderText, missing);
    // Writing needs W_OK, and creating files there needs the search bit X_OK.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return u"The output folder %1 cannot be written to: %2."_s.arg(
            folderText, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}
