// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemShell.h"
#include "support/RunAsNobody.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The opener is a script of the test's own that writes down what it was
// handed, so no test ever starts the desktop's real opener.
class SystemShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The opener writes its arguments to a side file and renames it to opener.log only when
        // done. opened() waits for the log to exist, so it never reads a half-written list.
        ASSERT_TRUE(writeFile(path(u"opener"_s),
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && "
                              "mv \"$0.tmp\" \"$0.log\"\n",
                              true));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes an executable sh script with `body` into the temporary folder and returns its path. A
    // failed write is recorded as a test failure, but the path is still returned.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString file = path(name);
        EXPECT_TRUE(writeFile(file, "#!/bin/sh\n" + body, true));
        return file;
    }

    // What the opener was handed, once it has run.
    QString opened() const
    {
        const QString log = path(u"opener.log"_s);
        // Polls for up to 10 seconds while processing events, since the opener's log appears some
        // time after the call that started it. On timeout it returns a sentence that no expected
        // value matches, so a missing run fails the comparison instead of hanging.
        if (!QTest::qWaitFor([&] { return QFile::exists(log); }, 10000))
            return u"(the opener never ran)"_s;
        return QString::fromUtf8(readFile(log)).trimmed();
    }

    QTemporaryDir dir;
    // Opens nothing: its opener does not exist.
    SystemShell shell{u"/nonexistent/opener"_s};
};

TEST_F(SystemShellTest, failuresMapToTheShellsCodes)
{
    // The file is marked executable but has no interpreter line, so it exists and may be run yet
    // cannot start.
    ASSERT_TRUE(writeFile(path(u"garbage"_s), "not a program at all", true));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    // Each row pairs a file and working folder with the expected code. A missing file or an empty
    // name gives 2. A path through a missing folder, or a missing working folder, gives 3. An
    // existing file that is not a program gives 11.
    const struct
    {
        QString file, folder;
        qint32 code;
    } cases[] = {
        {path(u"missing"_s), QString(), 2},
        {path(u"no-such-folder/program"_s), QString(), 3},
        {path(u"garbage"_s), path(u"no-such-folder"_s), 3},
        {path(u"garbage"_s), QString(), 11},
        {QString(), QString(), 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shell.shellExecute(u"open"_s, c.file, QString(), c.folder, 0), c.code)
            << c.file.toStdString() << " in " << c.folder.toStdString();
    }
}

TEST_F(SystemShellTest, aProgramNobodyMayRunIsRefused)
{
    // When rerunAsNobody() returns true, the body is not run in this process.
    if (rerunAsNobody())
        return;
    const QString locked = path(u"locked"_s);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"locked"_s));
    const QString program = script(u"locked/program"_s, "exit 0\n");
    // The folder keeps only write permission for its owner. Without search permission nothing
    // inside it can be reached, so running the program is refused with 5.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
    EXPECT_EQ(shell.shellExecute(u"open"_s, program, QString(), QString(), 1), 5);
    // Gives the folder back its read and search permission so the temporary folder can be deleted
    // with its contents.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SystemShellTest, aQuotedProgramRunsInTheWorkingFolderWithPlainArguments)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"work place"_s));
    // The script records its working folder and its arguments. The arguments go through a
    // temporary file renamed when complete, so the wait below never sees a partial file.
    const QString program =
        script(u"my program"_s, "pwd > where.txt\n"
                                "printf '%s\\n' \"$@\" > arguments.tmp && mv arguments.tmp "
                                "arguments.txt\n");
    // The program path is wrapped in quotes, as a path with a space needs. The parameters hold a
    // quoted group and a semicolon that a shell would treat as a command separator.
    const qint32 result = shell.shellExecute(u"open"_s, u'"' + program + u'"', u"\"a b\" ;rm c"_s,
                                             path(u"work place"_s), 0);
    // Any result above 32 counts as started.
    EXPECT_GT(result, 32);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(path(u"work place/arguments.txt"_s)); }, 10000));
    // The program's current folder must be the given working folder. The canonical path is
    // compared so that symbolic links in the temporary path do not matter.
    EXPECT_EQ(readFile(path(u"work place/where.txt"_s)).trimmed(),
              QDir(path(u"work place"_s)).canonicalPath().toUtf8());
    // No shell read the parameters: quotes group, a ";" is just a character.
    EXPECT_EQ(readFile(path(u"work place/arguments.txt"_s)), "a b\n;rm\nc\n");
}

TEST_F(SystemShellTest, foldersDocumentsAndAddressesGoToTheOpener)
{
    // Unlike the fixture's shell, this one points at the recording opener, so each case is checked
    // by what the opener received.
    SystemShell opening(path(u"opener"_s));
    ASSERT_TRUE(writeFile(path(u"document.eps"_s), "%!PS\n"));
    // Quotes around a document path are removed before handing it on. An address keeps its space
    // inside a single argument.
    const struct
    {
        QString file, expected;
    } cases[] = {
        {dir.path(), dir.path()},
        {u'"' + path(u"document.eps"_s) + u'"', path(u"document.eps"_s)},
        {u"https://example.org/a b"_s, u"https://example.org/a b"_s},
    };
    for (const auto &c : cases) {
        // The log is deleted before each call so that opened() waits for this call's run and does
        // not read the previous one.
        QFile::remove(path(u"opener.log"_s));
        EXPECT_GT(opening.shellExecute(u"open"_s, c.file, QString(), QString(), 1), 32);
        EXPECT_EQ(opened(), c.expected);
    }

    QFile::remove(path(u"opener.log"_s));
    // openDetached hands its address to the same opener.
    opening.openDetached(u"https://example.org/"_s);
    EXPECT_EQ(opened(), u"https://example.org/"_s);
}

TEST_F(SystemShellTest, withoutAnOpenerADocumentHasNoAssociation)
{
    SystemShell noOpener(path(u"no-such-opener"_s));
    ASSERT_TRUE(writeFile(path(u"document.eps"_s), "%!PS\n"));
    // With no opener, neither a document nor a folder has an association, and both give 31.
    EXPECT_EQ(noOpener.shellExecute(u"open"_s, path(u"document.eps"_s), QString(), QString(), 1),
              31);
    EXPECT_EQ(noOpener.shellExecute(u"open"_s, dir.path(), QString(), QString(), 1), 31);
}

} // namespace
