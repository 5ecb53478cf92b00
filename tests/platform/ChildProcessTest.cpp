// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Set when this test program runs as the helper of parentDeathEndsTheChild.
constexpr char HelperVariable[] = "PRESSLING_CHILD_PROCESS_HELPER";

class ChildProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    ChildProcess::Launch script(const QByteArray &body)
    {
        const QString file = path(u"child.sh"_s);
        EXPECT_TRUE(writeFile(file, "#!/bin/sh\n" + body, true));
        ChildProcess::Launch launch;
        launch.program = file;
        launch.folder = dir.path();
        return launch;
    }

    // The file `name` once it is there, whole (the script writes it aside
    // first and moves it into place).
    QByteArray written(const QString &name) const
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(path(name)); }, 10000))
            return "(never written)";
        return readFile(path(name));
    }

    QTemporaryDir dir;
};

// Gone from the system, or a zombie of whoever adopted it.
bool isGone(qint64 pid)
{
    const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    return stat.isEmpty() || stat.contains(") Z ");
}

TEST_F(ChildProcessTest, exitStatusesComeBackAsTheShellsReportThem)
{
    const struct
    {
        QByteArray body;
        int status;
    } cases[] = {
        {"exit 0\n", 0},
        {"exit 7\n", 7},
        // Only the low eight bits reach a parent: 259 ends as 3, and is not
        // mistaken for "still running".
        {"exit 259\n", 3},
        {"kill -9 $$\n", 128 + SIGKILL},
    };
    for (const auto &c : cases) {
        ChildProcess child;
        ASSERT_TRUE(child.start(script(c.body)));
        EXPECT_EQ(finish(child.waitForExit()), c.status) << c.body.constData();
        EXPECT_TRUE(child.hasEnded());
        EXPECT_EQ(finish(child.waitForExit()), c.status) << "a second wait ends at once";
    }

    // Heard of at once or later, a program that cannot run ends the same way.
    for (const QString &program : {path(u"no-such-program"_s), path(u"no-interpreter"_s)}) {
        ASSERT_TRUE(writeFile(path(u"no-interpreter"_s), "exit 0\n", true));
        ChildProcess unrunnable;
        ChildProcess::Launch launch;
        launch.program = program;
        unrunnable.start(launch);
        EXPECT_EQ(finish(unrunnable.waitForExit()), ChildProcess::NotStartedStatus);
        EXPECT_TRUE(unrunnable.failedToStart());
        EXPECT_FALSE(unrunnable.lastErrorLine().isEmpty());
    }
    ChildProcess ran;
    ASSERT_TRUE(ran.start(script("exit 127\n")));
    EXPECT_EQ(finish(ran.waitForExit()), 127);
    EXPECT_FALSE(ran.failedToStart()) << "its own 127 is an exit status";
}

TEST_F(ChildProcessTest, itRunsInItsFolderWithItsOwnEnvironmentAndPlainArguments)
{
    ChildProcess::Launch launch =
        script("pwd > where\nprintf '%s|%s\\n' \"$1\" \"$CHILD_ONLY\" > said\n"
               "echo first >&2\necho 'the reason' >&2\necho '' >&2\nexit 1\n");
    launch.arguments = {u"a b;c"_s};
    launch.environment = {{"CHILD_ONLY", "for the child"}};
    ChildProcess child;
    ASSERT_TRUE(child.start(launch));
    EXPECT_EQ(finish(child.waitForExit()), 1);
    EXPECT_EQ(readFile(path(u"where"_s)).trimmed(), QDir(dir.path()).canonicalPath().toUtf8());
    EXPECT_EQ(readFile(path(u"said"_s)), "a b;c|for the child\n");
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("CHILD_ONLY")) << "never set in our own environment";
    EXPECT_EQ(child.lastErrorLine(), u"the reason"_s);
}

TEST_F(ChildProcessTest, itKeepsHandedDescriptorsAtTheirNumbersAndNoOthers)
{
    // A job in memory as its standard input, a file at a number that a fixed
    // number scheme would have taken, and one not handed over.
    const int job = ::memfd_create("job", MFD_CLOEXEC);
    ASSERT_GE(job, 0);
    ASSERT_EQ(::write(job, "the job\n", 8), 8);
    ASSERT_EQ(::lseek(job, 0, SEEK_SET), 0);
    ASSERT_TRUE(writeFile(path(u"handed"_s), "handed over\n"));
    const int opened =
        ::open(QFile::encodeName(path(u"handed"_s)).constData(), O_RDONLY | O_CLOEXEC);
    const int handed = ::fcntl(opened, F_DUPFD_CLOEXEC, 3);
    const int kept = ::fcntl(opened, F_DUPFD_CLOEXEC, 40);
    ::close(opened);
    ASSERT_GE(handed, 3);

    ChildProcess::Launch launch = script(
        u"cat > input\ncat <&%1 > at-its-number\nls /proc/$$/fd | sort -n | tr '\\n' ' ' > open\n"_s
            .arg(handed)
            .toUtf8());
    launch.standardInput = job;
    launch.inherit = {handed};
    ChildProcess child;
    ASSERT_TRUE(child.start(launch));
    EXPECT_EQ(finish(child.waitForExit()), 0);
    EXPECT_EQ(readFile(path(u"input"_s)), "the job\n");
    EXPECT_EQ(readFile(path(u"at-its-number"_s)), "handed over\n");
    const QList<QByteArray> open = readFile(path(u"open"_s)).trimmed().split(' ');
    EXPECT_TRUE(open.contains(QByteArray::number(handed))) << open.join(' ').constData();
    EXPECT_FALSE(open.contains(QByteArray::number(kept))) << open.join(' ').constData();
    for (const int fd : {job, handed, kept})
        ::close(fd);
}

TEST_F(ChildProcessTest, anInputPipeAndOutputLinesTalkToTheChild)
{
    ChildProcess::Launch launch =
        script("read -r line\necho \"got $line\"\ncat > /dev/null\nexit 5\n");
    launch.inputPipe = true;
    launch.readOutput = true;
    ChildProcess child;
    ASSERT_TRUE(child.start(launch));
    child.writeInput("hello\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.canReadOutputLine(); }, 10000));
    EXPECT_EQ(child.readOutputLine(), "got hello");
    EXPECT_FALSE(child.hasEnded()) << "it waits for the end of its input";
    child.closeInput();
    EXPECT_EQ(finish(child.waitForExit()), 5);
}

TEST_F(ChildProcessTest, killReturnsAtOnceAndTheChildAndItsGroupAreReaped)
{
    ChildProcess child;
    ASSERT_TRUE(child.start(script("sleep 60 &\necho $! > sleeper.tmp\nmv sleeper.tmp sleeper\n"
                                   "wait\n")));
    const qint64 sleeper = written(u"sleeper"_s).trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);
    child.kill();
    // Nothing was waited for: the end is heard from the event loop.
    EXPECT_FALSE(child.hasEnded());
    EXPECT_EQ(finish(child.waitForExit()), 128 + SIGKILL);
    EXPECT_TRUE(readFile(u"/proc/%1/stat"_s.arg(child.processId())).isEmpty())
        << "reaped, not left a zombie";
    EXPECT_TRUE(QTest::qWaitFor([&] { return isGone(sleeper); }, 10000));
}

TEST_F(ChildProcessTest, destroyingARunningChildKillsItAndAbandonsItsWaiters)
{
    auto child = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child->start(script("exec sleep 60\n")));
    const qint64 pid = child->processId();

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
    // Killed and reaped: gone from /proc, and the process object that reaped
    // it deletes itself later.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return readFile(u"/proc/%1/stat"_s.arg(pid)).isEmpty(); }, 10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(resumed);
}

// The helper: starts a child that starts nothing itself, names it, and waits
// to be killed.
TEST_F(ChildProcessTest, helperStartsAChildAndWaits)
{
    const QString folder = qEnvironmentVariable(HelperVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by parentDeathSignalEndsTheChild";
    ChildProcess child;
    ChildProcess::Launch launch;
    launch.program = u"/bin/sleep"_s;
    launch.arguments = {u"60"_s};
    launch.deathSignal = SIGKILL;
    ASSERT_TRUE(child.start(launch));
    ASSERT_TRUE(writeFile(folder + u"/child.tmp"_s, QByteArray::number(child.processId())));
    ASSERT_TRUE(QFile::rename(folder + u"/child.tmp"_s, folder + u"/child"_s));
    finish(child.waitForExit());
}

TEST_F(ChildProcessTest, parentDeathSignalEndsTheChild)
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(HelperVariable), dir.path());
    helper.setProcessEnvironment(environment);
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter=ChildProcessTest.helperStartsAChildAndWaits"_s});
    const qint64 child = written(u"child"_s).toLongLong();
    ASSERT_GT(child, 0) << helper.readAllStandardError().constData();
    EXPECT_FALSE(isGone(child));
    // Killed outright: no handler of its own runs, only the system's signal.
    helper.kill();
    helper.waitForFinished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return isGone(child); }, 10000));
}

} // namespace
