// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PrivateRun.h"
#include "convert/ScriptRasteriserStage.h"
#include "convert/StagingFolder.h"
#include "core/ErrorTrap.h"
#include "keystore/PrinterPreferences.h"
#include "support/ScriptStageFixture.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// XDG_RUNTIME_DIR, below which the runs' folders go, is a folder of the
// test's own while this lives, so the test may change its modes.
class RuntimeFolder
{
public:
    // Makes the folder, sets it to 0700 and points XDG_RUNTIME_DIR at it, having kept the earlier
    // value for the destructor.
    explicit RuntimeFolder(const QString &path) : m_before(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    // Puts the saved value back.
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_before); }
    // Not copyable, so the variable is put back only once.
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

private:
    QByteArray m_before;
};

// What a run does to keep the staging folder and the staged copy its own,
// and how it gives an entry up.
class StagingSafetyTest : public ScriptStageFixture
{
protected:
    // Permission bits of a path, such as 0700 (448 in decimal), or -1 when stat fails.
    static int modeOf(const QString &path)
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    }
};

TEST_F(StagingSafetyTest, theStagingFolderIsMadeForThisUserAloneAndAnOpenOneIsRefused)
{
    // Neither level exists yet: makePrivate creates both, and each gets mode 0700, as the two
    // checks below show.
    const QString made = dir.filePath(u"cache/pressling/ps/"_s);
    EXPECT_EQ(StagingFolder::makePrivate(made), QString());
    EXPECT_EQ(modeOf(made), 0700);
    EXPECT_EQ(modeOf(dir.filePath(u"cache/pressling"_s)), 0700);

    const QString open = dir.filePath(u"open"_s);
    ASSERT_TRUE(QDir().mkpath(open));
    // A folder that everyone may write to is refused by makePrivate and by beginRun alike, with a
    // message naming other users.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_TRUE(StagingFolder::makePrivate(open).contains(u"other users"_s));
    options.stagingFolder = open;
    ScriptRasteriserStage stage(options, &window);
    EXPECT_TRUE(stage.beginRun().contains(u"other users"_s));
}

TEST_F(StagingSafetyTest, aFolderOfOursThatTheGroupOrOthersMayWriteToIsRefused)
{
    const RuntimeFolder runtime(dir.filePath(u"runtime"_s));
    ASSERT_TRUE(QDir().mkpath(PrivateRun::base()));
    const QString staging = dir.filePath(u"staging"_s);
    ASSERT_TRUE(QDir().mkpath(staging));

    // Each mode lets the group or others write; all three are refused.
    for (const int mode : {0770, 0775, 0777}) {
        // The staging folder and the base folder of private runs get the same mode, so both checks
        // meet it.
        for (const QString &folder : {staging, PrivateRun::base()})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        const std::string shownMode = "mode " + QString::number(mode, 8).toStdString();
        EXPECT_TRUE(StagingFolder::makePrivate(staging).contains(u"other users"_s)) << shownMode;
        // A new run per mode; it reports the error and gives no folder.
        const PrivateRun run{PrinterPreferences()};
        EXPECT_TRUE(run.error().contains(u"other users"_s))
            << shownMode << ": " << run.error().toStdString();
        EXPECT_TRUE(run.folder().isEmpty()) << shownMode;
    }
}

TEST_F(StagingSafetyTest, aRunsFoldersAreItsOwnWhileItWorks)
{
    const RuntimeFolder runtime(dir.filePath(u"runtime"_s));
    const PrivateRun run{PrinterPreferences()};
    ASSERT_EQ(run.error(), QString());
    options.stagingFolder = run.stagingFolder();
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());

    QStringList open;
    // The run's folder, its staging folder and its key folder must each have no group or other
    // bits (mode & 077 is zero).
    for (const QString &folder : {run.folder(), run.stagingFolder(), run.keyFolder()}) {
        if (const int mode = modeOf(folder); mode & 077)
            open.append(u"%1 (%2)"_s.arg(folder).arg(mode, 0, 8));
    }
    EXPECT_EQ(open, QStringList()) << "folders of the run others may enter";
    stage.endRun();
}

TEST_F(StagingSafetyTest, theStagedCopyKeepsTheInputPrivate)
{
    const QString input = dir.filePath(u"secret.eps"_s);
    ASSERT_TRUE(writeFile(input, "%!PS-Adobe-3.0 EPSF-3.0\nprivate\n"));
    // Only the owner may read or write the input.
    ASSERT_EQ(::chmod(QFile::encodeName(input).constData(), 0600), 0);
    // The script notes the staged copy's mode where the test can read it.
    useScript("stat -c %a current.eps > ../mode.txt; cp current.eps current.jpg; rm current.eps\n");
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    EXPECT_TRUE(finish(stage.rasterise(input, trap)));
    // The staged copy keeps the input's 600, so nothing more open was made of it.
    EXPECT_EQ(readFile(dir.filePath(u"mode.txt"_s)).trimmed(), "600");

    stage.endRun();
}

TEST_F(StagingSafetyTest, theScriptsOwnReasonIsKeptForAnEntryWithoutAPage)
{
    // Two lines on stderr: one marked gs: and one marked eps2jpg:, then exit 1 with the staged
    // copy removed.
    useScript("echo 'gs: noise' >&2; echo 'eps2jpg: not a PostScript file' >&2;"
              " rm current.eps; exit 1\n");
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    ASSERT_TRUE(writeFile(dir.filePath(u"bad.eps"_s), "plain text"));
    finish(stage.rasterise(dir.filePath(u"bad.eps"_s), trap));
    // whyNoImage gives the text of the eps2jpg: line, without that prefix, and not the gs: line.
    EXPECT_EQ(stage.whyNoImage(), u"not a PostScript file"_s);
    EXPECT_TRUE(trap.failures().empty()) << "no error box for a figure that cannot be drawn";
    stage.endRun();
}

TEST_F(StagingSafetyTest, cancellingGivesTheEntryUpAtOnceAndStopsWhatTheScriptStarted)
{
    // The script starts a child of its own, as it starts Ghostscript, and
    // both would outlive the test by far.
    useScript("sleep 300 & echo $! > ../child.pid; wait\n");
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    ASSERT_TRUE(writeFile(dir.filePath(u"in.eps"_s), "%!PS\n"));
    // Kept unfinished so the test can cancel while the script waits on its child.
    auto task = stage.rasterise(dir.filePath(u"in.eps"_s), trap);
    // The child's id is written only after the child started, so reading it before then could give
    // an empty id.
    EXPECT_EVENTUALLY(QFile::exists(dir.filePath(u"child.pid"_s)) &&
                      !readFile(dir.filePath(u"child.pid"_s)).trimmed().isEmpty());
    const QByteArray child = readFile(dir.filePath(u"child.pid"_s)).trimmed();
    // Cancelling ends the entry with no page and no failure, and the staged copy is removed.
    stage.cancel();
    EXPECT_FALSE(finish(std::move(task)));
    EXPECT_TRUE(trap.failures().empty());
    EXPECT_FALSE(QFile::exists(options.stagingFolder + u"/current.eps"_s));
    // The child is gone, or a zombie waiting to be reaped, so it was stopped together with the
    // script.
    EXPECT_EVENTUALLY(
        !QFile::exists(u"/proc/"_s + QString::fromLatin1(child)) ||
        readFile(u"/proc/"_s + QString::fromLatin1(child) + u"/stat"_s).contains(") Z "));
    stage.endRun();
}

TEST_F(StagingSafetyTest, aScriptInAFolderOthersMayWriteToIsNotRun)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"open/ps"_s));
    // The script's folder may be written by anyone.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(u"open/ps"_s)).constData(), 0777), 0);
    options.scriptPath = dir.filePath(u"open/ps/eps2jpg.sh"_s);
    useScript("touch ../../ran; cp current.eps current.jpg; rm current.eps\n");
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    ASSERT_TRUE(writeFile(dir.filePath(u"in.eps"_s), "%!PS\n"));
    // The script is refused under step 164, the step a script's run is reported under, with the
    // folder named in the reason, and the ran file shows it never started.
    EXPECT_FALSE(finish(stage.rasterise(dir.filePath(u"in.eps"_s), trap)));
    ASSERT_EQ(trap.failures().size(), 1u);
    EXPECT_EQ(trap.failures()[0].step, 164);
    EXPECT_TRUE(trap.failures()[0].description.contains(
        u"The folder %1 may be written by other users."_s.arg(dir.filePath(u"open/ps"_s))))
        << trap.failures()[0].description.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"ran"_s)));
    stage.endRun();
}

} // namespace
