// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemShell.h"
#include "platform/ChildProcess.h"
#include "support/RunAsNobody.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <csignal>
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
        ASSERT_TRUE(writeFile(path(u"opener"_s),
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && "
                              "mv \"$0.tmp\" \"$0.log\"\n",
                              true));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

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
    ASSERT_TRUE(writeFile(path(u"garbage"_s), "not a program at all", true));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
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
        std::shared_ptr<ChildProcess> child;
        EXPECT_EQ(shell.shellExecute(u"open"_s, c.file, QString(), c.folder, 0, &child), c.code)
            << c.file.toStdString() << " in " << c.folder.toStdString();
        EXPECT_FALSE(child);
    }
}

TEST_F(SystemShellTest, aProgramNobodyMayRunIsRefused)
{
    if (rerunAsNobody())
        return;
    const QString locked = path(u"locked"_s);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"locked"_s));
    const QString program = script(u"locked/program"_s, "exit 0\n");
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
    EXPECT_EQ(shell.shellExecute(u"open"_s, program, QString(), QString(), 1), 5);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SystemShellTest, aQuotedProgramRunsInTheWorkingFolderWithPlainArguments)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"work place"_s));
    const QString program = script(u"my program"_s, "pwd > where.txt\n"
                                                    "printf '%s\\n' \"$@\" > arguments.txt\n"
                                                    "exit 4\n");
    std::shared_ptr<ChildProcess> child;
    const qint32 result = shell.shellExecute(u"open"_s, u'"' + program + u'"', u"\"a b\" ;rm c"_s,
                                             path(u"work place"_s), 0, &child);
    EXPECT_GT(result, 32);
    ASSERT_TRUE(child);
    EXPECT_EQ(finish(child->waitForExit()), 4);
    EXPECT_EQ(readFile(path(u"work place/where.txt"_s)).trimmed(),
              QDir(path(u"work place"_s)).canonicalPath().toUtf8());
    // No shell read the parameters: quotes group, a ";" is just a character.
    EXPECT_EQ(readFile(path(u"work place/arguments.txt"_s)), "a b\n;rm\nc\n");
}

TEST_F(SystemShellTest, foldersDocumentsAndAddressesGoToTheOpener)
{
    SystemShell opening(path(u"opener"_s));
    ASSERT_TRUE(writeFile(path(u"document.eps"_s), "%!PS\n"));
    const struct
    {
        QString file, expected;
    } cases[] = {
        {dir.path(), dir.path()},
        {u'"' + path(u"document.eps"_s) + u'"', path(u"document.eps"_s)},
        {u"https://example.org/a b"_s, u"https://example.org/a b"_s},
    };
    for (const auto &c : cases) {
        QFile::remove(path(u"opener.log"_s));
        std::shared_ptr<ChildProcess> child;
        EXPECT_GT(opening.shellExecute(u"open"_s, c.file, QString(), QString(), 1, &child), 32);
        EXPECT_FALSE(child) << "the opener is never waited for";
        EXPECT_EQ(opened(), c.expected);
    }

    QFile::remove(path(u"opener.log"_s));
    opening.openDetached(u"https://example.org/"_s);
    EXPECT_EQ(opened(), u"https://example.org/"_s);
}

TEST_F(SystemShellTest, withoutAnOpenerADocumentHasNoAssociation)
{
    SystemShell noOpener(path(u"no-such-opener"_s));
    ASSERT_TRUE(writeFile(path(u"document.eps"_s), "%!PS\n"));
    EXPECT_EQ(noOpener.shellExecute(u"open"_s, path(u"document.eps"_s), QString(), QString(), 1),
              31);
    EXPECT_EQ(noOpener.shellExecute(u"open"_s, dir.path(), QString(), QString(), 1), 31);
}

TEST_F(SystemShellTest, childExitStatusesComeBackAsTheSystemReportsThem)
{
    const struct
    {
        QByteArray body;
        int status;
    } cases[] = {
        {"exit 0\n", 0},
        {"exit 7\n", 7},
        // Only the low eight bits of an exit code reach a parent here: a
        // program exiting with 259 is seen to end with 3, and its end is not
        // mistaken for "still running".
        {"exit 259\n", 3},
        {"kill -9 $$\n", 128 + SIGKILL},
    };
    for (const auto &c : cases) {
        const QString program = script(u"status"_s, c.body);
        std::shared_ptr<ChildProcess> child;
        ASSERT_GT(shell.shellExecute(u"open"_s, program, QString(), dir.path(), 0, &child), 32);
        ASSERT_TRUE(child);
        EXPECT_EQ(finish(child->waitForExit()), c.status) << c.body.constData();
        EXPECT_TRUE(child->hasEnded());
        EXPECT_EQ(finish(child->waitForExit()), c.status) << "a second wait ends at once";
    }
}

TEST_F(SystemShellTest, theLastLineOfErrorOutputIsKept)
{
    const QString program =
        script(u"noisy"_s, "echo first >&2\necho 'the reason' >&2\necho '' >&2\necho out\n"
                           "exit 1\n");
    std::shared_ptr<ChildProcess> child;
    ASSERT_GT(shell.shellExecute(u"open"_s, program, QString(), dir.path(), 0, &child), 32);
    EXPECT_EQ(finish(child->waitForExit()), 1);
    EXPECT_EQ(child->lastErrorLine(), u"the reason"_s);
}

TEST_F(SystemShellTest, killStopsTheChildAndWhatItStarted)
{
    const QString program = script(u"sleeper"_s, "sleep 60 &\necho $! > sleeper.pid\nwait\n");
    std::shared_ptr<ChildProcess> child;
    ASSERT_GT(shell.shellExecute(u"open"_s, program, QString(), dir.path(), 0, &child), 32);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !readFile(path(u"sleeper.pid"_s)).isEmpty(); }, 10000));
    const pid_t sleeper = readFile(path(u"sleeper.pid"_s)).trimmed().toInt();
    child->kill();
    EXPECT_EQ(finish(child->waitForExit()), 128 + SIGKILL);
    // The orphaned sleep is gone, or a zombie waiting for a reaper.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(sleeper));
            return stat.isEmpty() || stat.contains(") Z ");
        },
        10000));
}

TEST_F(SystemShellTest, destroyingARunningChildKillsItAndAbandonsItsWaiters)
{
    const QString program = script(u"sleeper"_s, "echo $$ > self.pid\nexec sleep 60\n");
    std::shared_ptr<ChildProcess> child;
    ASSERT_GT(shell.shellExecute(u"open"_s, program, QString(), dir.path(), 0, &child), 32);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readFile(path(u"self.pid"_s)).isEmpty(); }, 10000));
    const QString stat =
        u"/proc/%1/stat"_s.arg(QString::fromLatin1(readFile(path(u"self.pid"_s)).trimmed()));

    bool resumed = false;
    auto waiter = [](ChildProcess *watched, bool *flag) -> QCoro::Task<> {
        co_await watched->waitForExit();
        *flag = true;
    };
    // Never resumed, so never freed: kept reachable on purpose, so that the
    // leak checker does not count what this test abandons by design.
    [[maybe_unused]] static QCoro::Task<> *volatile pending = nullptr;
    pending = new QCoro::Task<>(waiter(child.get(), &resumed));
    child.reset();
    // Killed and reaped: the process is gone from /proc, and the process
    // object that reaped it deletes itself later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(stat).isEmpty(); }, 10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(resumed);
}

} // namespace
