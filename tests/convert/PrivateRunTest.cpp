// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PrivateRun.h"
#include "keystore/IniRegistryStore.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Where a private run makes its folder and which folders it trusts: the
// test points the runtime and cache folders at folders of its own.
class PrivateRunTest : public ::testing::Test
{
protected:
    // Gives each test a runtime folder of mode 0700 inside its temporary folder and a cache folder
    // that does not exist yet, saving the user's two variables first so TearDown can put them
    // back.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedCache = qgetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"runtime"_s));
        ASSERT_EQ(::chmod(native(u"runtime"_s), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"runtime"_s)));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(u"cache"_s)));
    }

    // Puts back the values SetUp saved, so later tests in the same process see the user's own
    // folders.
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);
    }

    // The path in the file system's encoding, for chmod and chown.
    QByteArray native(const QString &relative) const
    {
        return QFile::encodeName(dir.filePath(relative));
    }

    // Root may hand a folder to another user; anyone else cannot.
    static std::optional<uid_t> otherUser()
    {
        const passwd *nobody = ::getpwnam("nobody");
        // Only root may chown to another user; without root or a "nobody" account the caller skips
        // that part.
        if (::geteuid() != 0 || !nobody)
            return std::nullopt;
        return nobody->pw_uid;
    }

    // Removed with all it holds when the fixture is destroyed.
    QTemporaryDir dir;
    QByteArray savedRuntime, savedCache;
    PrinterPreferences preferences;
};

TEST_F(PrivateRunTest, aFolderAboveTheRunThatOthersMayWriteToIsRefused)
{
    // With no runtime folder set, the cache folder is the one used, so the open folder above it is
    // the one checked.
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"open/cache"_s));
    // Without the sticky bit, any user may rename or remove the cache folder beneath it.
    ASSERT_EQ(::chmod(native(u"open"_s), 0777), 0);
    qputenv("XDG_CACHE_HOME", native(u"open/cache"_s));
    {
        PrivateRun run(preferences);
        EXPECT_TRUE(run.error().startsWith(
            u"The folder %1 may be written by other users."_s.arg(dir.filePath(u"open"_s))))
            << run.error().toStdString();
        // A refused run makes nothing under the cache folder.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"open/cache/pressling"_s)));
    }
    // With the sticky bit, as /tmp has it, only a folder of root's will do:
    // others may add names there but never take ours.
    ASSERT_EQ(::chmod(native(u"open"_s), 01777), 0);
    PrivateRun run(preferences);
    // With the sticky bit the folder passes only when the test runs as root, because only then is
    // the temporary folder root's own.
    EXPECT_EQ(run.error().isEmpty(), ::geteuid() == 0) << run.error().toStdString();
}

TEST_F(PrivateRunTest, aRuntimeFolderThatIsNotTheUsersAloneIsPassedOverAndSaidSo)
{
    // A world-writable runtime folder gives no error; the run falls back to the cache folder and
    // says why in its notice.
    ASSERT_EQ(::chmod(native(u"runtime"_s), 0777), 0);
    {
        PrivateRun run(preferences);
        EXPECT_EQ(run.error(), QString());
        EXPECT_TRUE(run.notice().contains(u"other users may write to it"_s))
            << run.notice().toStdString();
        EXPECT_TRUE(run.folder().startsWith(dir.filePath(u"cache/pressling/runs/run-"_s)));
    }
    const auto other = otherUser();
    if (!other)
        GTEST_SKIP() << "only root can give a folder to another user";
    // Back to 0700, so ownership alone is why the folder is passed over.
    ASSERT_EQ(::chmod(native(u"runtime"_s), 0700), 0);
    ASSERT_EQ(::chown(native(u"runtime"_s), *other, gid_t(-1)), 0);
    PrivateRun run(preferences);
    EXPECT_TRUE(run.notice().contains(u"belongs to another user"_s)) << run.notice().toStdString();
    EXPECT_TRUE(run.folder().startsWith(dir.filePath(u"cache/pressling/runs/run-"_s)));
}

TEST_F(PrivateRunTest, aDeadRunsFolderGoesWithWhatIsLeftOfItsChildrenAndOnlyThat)
{
    // A lock as a run writes it, of a process that has ended.
    QProcess ended;
    // true exits at once, so its number, taken before it ends, names a process that is gone.
    ended.start(u"true"_s);
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QByteArray lockText;
    {
        QLockFile sample(dir.filePath(u"sample.lock"_s));
        // tryLock(0) writes a lock in QLockFile's own format, so only its first line, the process
        // number, needs replacing.
        ASSERT_TRUE(sample.tryLock(0));
        lockText = readFile(dir.filePath(u"sample.lock"_s));
    }
    // Keeps the first newline and all that follows it, putting the ended process's number in
    // front.
    lockText = QByteArray::number(endedPid) + lockText.mid(lockText.indexOf('\n'));
    const QString dead = dir.filePath(u"runtime/pressling/run-dead"_s);
    ASSERT_TRUE(QDir().mkpath(dead));
    ASSERT_TRUE(writeFile(dead + u"/run.lock"_s, lockText));

    // Two groups it recorded: one still running, one whose number went to
    // another process since (its start time differs).
    QProcess left, unrelated;
    for (QProcess *process : {&left, &unrelated}) {
        // Each sleep leads its own process group, so the group recorded under its number can be
        // signalled as a whole.
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
        process->start(u"sleep"_s, {u"300"_s});
        ASSERT_TRUE(process->waitForStarted());
    }
    const auto startTime = [](const QProcess &process) {
        const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(process.processId()));
        // Fields are counted after the last ")" because the command name may hold spaces; index 0
        // there is field 3, so 19 is field 22, the start time.
        return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
    };
    // Each line is "number start-time"; the second start time is one off, so it matches no live
    // process.
    ASSERT_TRUE(writeFile(dead + u"/groups"_s, QByteArray::number(left.processId()) + ' ' +
                                                   QByteArray::number(startTime(left)) + '\n' +
                                                   QByteArray::number(unrelated.processId()) + ' ' +
                                                   QByteArray::number(startTime(unrelated) + 1) +
                                                   '\n'));

    PrivateRun run(preferences);
    EXPECT_EQ(run.error(), QString());
    EXPECT_TRUE(left.waitForFinished(5000));
    // Ended by a signal, which QProcess reports as CrashExit.
    EXPECT_EQ(left.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(unrelated.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(dead));
    // Otherwise the sleep would outlive the test by up to 300 seconds.
    unrelated.kill();
    unrelated.waitForFinished();
}

} // namespace
