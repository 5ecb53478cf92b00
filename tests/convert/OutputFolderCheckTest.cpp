// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/OutputFolderCheck.h"
#include "support/RunAsNobody.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(OutputFolderCheck, namesWhatIsWrongWithTheFolder)
{
    // Root may write anywhere.
    if (rerunAsNobody())
        return;
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(writeFile(root + u"/notes.txt"_s, "x"));
    ASSERT_TRUE(QDir(root).mkdir(u"locked"_s));
    // The owner keeps read and search permission but loses write permission.
    ASSERT_TRUE(QFile::setPermissions(root + u"/locked"_s, QFile::ReadOwner | QFile::ExeOwner));
    // An empty reason means the folder can be used. A text ending in a slash names a folder, and
    // anything else is a file-name prefix whose folder is the part before it. Each reason names
    // the first part of the path that fails: a missing folder, a missing parent, a file where a
    // folder should be, or the system's error when writing.
    const struct
    {
        QString text;
        QString why;
    } table[] = {
        {root + u"/"_s, {}},
        {root + u"/report-"_s, {}}, // a prefix: the PDFs go into root
        {root + u"/new/"_s, u"The output folder %1/new/ does not exist."_s.arg(root)},
        {root + u"/new/deeper/"_s,
         u"The output folder %1/new/deeper/ does not exist: there is no %1/new."_s.arg(root)},
        {root + u"/notes.txt/new/"_s,
         u"The output folder %1/notes.txt/new/ cannot be used: %1/notes.txt is a file, not a "
         "folder."_s.arg(root)},
        {root + u"/locked/"_s,
         u"The output folder %1/locked/ cannot be written to: Permission denied."_s.arg(root)},
    };
    for (const auto &row : table)
        EXPECT_EQ(whyOutputFolderUnusable(row.text), row.why) << row.text.toStdString();
    // Gives the owner back the write permission taken away above.
    QFile::setPermissions(root + u"/locked"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A text naming an existing folder without its slash gains one. A name that does not exist, or
// that is a file, stays as typed and is used as a prefix. Empty text stays empty.
TEST(OutputFolderCheck, aTypedFolderWithoutItsSlashIsThatFolderAndAnythingElseAPrefix)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkdir(u"figures"_s));
    ASSERT_TRUE(writeFile(root + u"/notes.txt"_s, "x"));
    const struct
    {
        QString text;
        QString forRun;
    } table[] = {
        {root + u"/figures"_s, root + u"/figures/"_s},
        {root + u"/figures/"_s, root + u"/figures/"_s},
        {root + u"/report-"_s, root + u"/report-"_s}, // no such folder: a prefix
        {root + u"/notes.txt"_s, root + u"/notes.txt"_s},
        {QString(), QString()},
    };
    for (const auto &row : table)
        EXPECT_EQ(folderTextForRun(row.text), row.forRun) << row.text.toStdString();
}

} // namespace
