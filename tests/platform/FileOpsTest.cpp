// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileOps.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class FileOpsTest : public ::testing::Test
{
protected:
    // Builds a name inside the temporary folder; QTemporaryDir removes the folder and everything
    // in it when the fixture ends.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Lists what remains in the folder, with hidden files and without folders, sorted by name so
    // each test can compare it against a fixed list.
    QStringList left() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(FileOpsTest, fileExistsCountsOnlyOrdinaryVisibleFiles)
{
    ASSERT_TRUE(writeFile(path(u"current.eps"_s), "x"));
    ASSERT_TRUE(writeFile(path(u".hidden"_s), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    ASSERT_TRUE(writeFile(path(u"readonly.eps"_s), "x"));
    // Making the file readable by its owner only shows that FileExists does not need write access.
    ASSERT_TRUE(QFile::setPermissions(path(u"readonly.eps"_s), QFile::ReadOwner));

    EXPECT_TRUE(FileExists(path(u"current.eps"_s)));
    EXPECT_TRUE(FileExists(path(u"readonly.eps"_s)));
    // A name that begins with a dot counts as hidden and is reported as missing, like a folder or
    // a name that does not exist.
    EXPECT_FALSE(FileExists(path(u".hidden"_s)));
    EXPECT_FALSE(FileExists(path(u"folder"_s)));
    EXPECT_FALSE(FileExists(path(u"missing.eps"_s)));
}

TEST_F(FileOpsTest, deleteRemovesTheNamedFileOnly)
{
    ASSERT_TRUE(writeFile(path(u"current.eps"_s), "x"));
    ASSERT_TRUE(writeFile(path(u"current.jpg"_s), "x"));
    DeleteFileQuietly(path(u"current.eps"_s));
    EXPECT_EQ(left(), QStringList{u"current.jpg"_s});
}

TEST_F(FileOpsTest, wildcardDeletesEveryMatchInAnyLetterCase)
{
    // Each name tests one rule of the pattern: letter case, a leading dot, and an extension that
    // only begins with the pattern's.
    for (const QString &name : {u"a.jpg"_s, u"B.JPG"_s, u".c.jpg"_s, u"keep.eps"_s, u"ab.jpgx"_s})
        ASSERT_TRUE(writeFile(path(name), "x"));
    DeleteFileQuietly(path(u"*.jpg"_s));
    // ".c.jpg" is deleted too, so the wildcard reaches hidden names that FileExists ignores, while
    // "ab.jpgx" stays because the pattern has to match the whole name.
    EXPECT_EQ(left(), (QStringList{u"ab.jpgx"_s, u"keep.eps"_s}));

    ASSERT_TRUE(writeFile(path(u"x1.eps"_s), "x"));
    ASSERT_TRUE(writeFile(path(u"x22.eps"_s), "x"));
    // "?" matches exactly one character, so "x1.eps" goes and "x22.eps" stays.
    DeleteFileQuietly(path(u"x?.eps"_s));
    EXPECT_EQ(left(), (QStringList{u"ab.jpgx"_s, u"keep.eps"_s, u"x22.eps"_s}));
}

TEST_F(FileOpsTest, missingFilesAndFoldersAreIgnored)
{
    ASSERT_TRUE(writeFile(path(u"keep.eps"_s), "x"));
    DeleteFileQuietly(path(u"missing.eps"_s));
    DeleteFileQuietly(path(u"no-such-folder/*.eps"_s));
    DeleteFileQuietly(path(u"no-such-folder/current.eps"_s));
    // An empty path must do nothing, and in particular must not delete anything in the current
    // folder.
    DeleteFileQuietly(QString());
    EXPECT_EQ(left(), QStringList{u"keep.eps"_s});
}

TEST_F(FileOpsTest, aFolderIsNotDeleted)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    DeleteFileQuietly(path(u"sub"_s));
    // "*" matches "sub" as a name, but only files are removed, so the folder survives both calls.
    DeleteFileQuietly(path(u"*"_s));
    EXPECT_TRUE(QFileInfo(path(u"sub"_s)).isDir());
}

} // namespace
