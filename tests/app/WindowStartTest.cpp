// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/Wait.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Read when a test runs: the test program sets the runtime folder its own.
QString program()
{
    return qEnvironmentVariable("PRESSLING_STAGE_DIR") + u"/pressling"_s;
}

QString socket()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pressling/window"_s;
}

// The process that holds the window's place, by the lock beside its socket.
qint64 placeHolder()
{
    QFile lock(socket() + u".lock"_s);
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// The built program, started as a desktop starts it.
TEST(WindowStart, aSecondStartHandsItsFilesToTheWindowAndEndsAndACrashedWindowsPlaceIsTakenOver)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcess first;
    first.setWorkingDirectory(work.path());
    first.start(program(), {u"a.eps"_s});
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_EVENTUALLY_EQ(placeHolder(), first.processId());
    EXPECT_EVENTUALLY(QFileInfo::exists(socket()));

    QProcess second;
    second.setWorkingDirectory(work.path());
    second.start(program(), {u"b.eps"_s});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Killed, the first leaves its socket and its lock behind.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(socket()));
    QProcess next;
    next.start(program());
    ASSERT_TRUE(next.waitForStarted());
    EXPECT_EVENTUALLY_EQ(placeHolder(), next.processId());
    QProcess later;
    later.start(program(), {u"--"_s, u"-c.eps"_s});
    ASSERT_TRUE(later.waitForFinished(20000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(next.state(), QProcess::Running);

    next.terminate();
    next.waitForFinished();
}

} // namespace
