// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRasteriserStage.h"
#include "convert/ConversionRun.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "platform/SystemShell.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/FakeStages.h"
#include "support/ScriptStageFixture.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The stage against small scripts of the test's own, in a staging folder of
// its own, with short limits.
class ScriptRasteriserStageTest : public ScriptStageFixture
{
protected:
    void SetUp() override
    {
        ScriptStageFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"stage"_s));
        ASSERT_TRUE(writeFile(input, "%!PS-Adobe-3.0 EPSF-3.0\nthe input\n"));
        options.bound = 5s;
    }

    QString staged(const QString &name) const { return dir.filePath(u"stage/"_s + name); }

    bool rasterise(const QString &path)
    {
        ScriptRasteriserStage stage(shell, options, &window);
        EXPECT_EQ(stage.beginRun(), QString());
        const bool kept = finish(stage.rasterise(path, trap)).has_value();
        stage.endRun();
        return kept;
    }

    const QString input = dir.filePath(u"chart.eps"_s);
    const std::vector<ErrorTrap::Failure> &failures = trap.failures();
};

TEST_F(ScriptRasteriserStageTest, aWellBehavedScriptLeavesItsImage)
{
    useScript("cp current.eps current.jpg && rm current.eps\n");
    EXPECT_TRUE(rasterise(input));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(readFile(staged(u"current.jpg"_s)), readFile(input));
    EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    EXPECT_EQ(readFile(input), "%!PS-Adobe-3.0 EPSF-3.0\nthe input\n") << "the input is untouched";
    EXPECT_EQ(window.screenPointerHistory, (std::vector<int>{11, 11}));
}

TEST_F(ScriptRasteriserStageTest, staleStagedFilesAreRemovedBeforeTheCopy)
{
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s), "stale input"));
    ASSERT_TRUE(writeFile(staged(u"current.jpg"_s), "stale image"));
    useScript("cp current.eps seen.eps\nrm current.eps\n");
    EXPECT_TRUE(rasterise(input));
    EXPECT_EQ(readFile(staged(u"seen.eps"_s)), readFile(input));
    // The script made no image, and the stale one does not pass for it.
    EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
    EXPECT_TRUE(failures.empty());
}

TEST_F(ScriptRasteriserStageTest, aScriptThatMakesNoImageIsNoError)
{
    useScript("rm current.eps\nexit 1\n");
    EXPECT_TRUE(rasterise(input));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
}

TEST_F(ScriptRasteriserStageTest, aScriptThatEndsWithoutRemovingTheStagedFileIsReported)
{
    const struct
    {
        QByteArray body;
        QString status, lastWords;
    } cases[] = {
        {"cp current.eps current.jpg\necho working >&2\necho 'gs: out of paper' >&2\nexit 3\n",
         u"exit status 3"_s, u"gs: out of paper"_s},
        {"exit 0\n", u"exit status 0"_s, QString()},
    };
    for (const auto &c : cases) {
        trap.clearFailures();
        useScript(c.body);
        EXPECT_FALSE(rasterise(input));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].step, 164);
        const QString &text = failures[0].description;
        EXPECT_TRUE(text.startsWith(u"The rasterising script did not finish"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.status)) << text.toStdString();
        if (!c.lastWords.isEmpty()) {
            EXPECT_TRUE(text.endsWith(c.lastWords)) << text.toStdString();
        }
        EXPECT_FALSE(text.contains(u'\n'));
        // Nothing of the abandoned entry is left to be printed.
        EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
        EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
    }
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[0].contains(u"at line 164"_s));
}

TEST_F(ScriptRasteriserStageTest, aScriptThatRunsTooLongIsStopped)
{
    options.bound = 500ms;
    useScript("echo 'still thinking' >&2\nsleep 60 &\necho $! > sleeper.pid\nwait\n");
    EXPECT_FALSE(rasterise(input));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 164);
    EXPECT_TRUE(failures[0].description.contains(u"was stopped"_s))
        << failures[0].description.toStdString();
    EXPECT_TRUE(failures[0].description.endsWith(u"still thinking"_s));
    EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    // What the script started was stopped with it.
    const QString stat =
        u"/proc/%1/stat"_s.arg(QString::fromLatin1(readFile(staged(u"sleeper.pid"_s)).trimmed()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray state = readFile(stat);
            return state.isEmpty() || state.contains(") Z ");
        },
        10000));
}

TEST_F(ScriptRasteriserStageTest, aMissingOrUnrunnableScriptIsReportedAtOnce)
{
    const struct
    {
        QByteArray contents;
        bool executable;
    } cases[] = {
        {QByteArray(), false}, // no script at all
        {"#!/bin/sh\nrm current.eps\n", false},
        {"rm current.eps\n", true}, // names no interpreter
    };
    for (const auto &c : cases) {
        trap.clearFailures();
        QFile::remove(options.scriptPath);
        if (!c.contents.isEmpty()) {
            ASSERT_TRUE(writeFile(options.scriptPath, c.contents, c.executable));
        }
        EXPECT_FALSE(rasterise(input));
        ASSERT_EQ(failures.size(), 1u) << c.contents.constData();
        EXPECT_EQ(failures[0].step, 164);
        EXPECT_TRUE(failures[0].description.contains(u"could not be started"_s))
            << failures[0].description.toStdString();
        EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    }
}

TEST_F(ScriptRasteriserStageTest, aFailedCopyIsReportedAndTheEntryAbandoned)
{
    useScript("touch ran\nrm -f current.eps\n");
    EXPECT_FALSE(rasterise(dir.filePath(u"missing.eps"_s)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 152);
    EXPECT_EQ(failures[0].description, u"File not found"_s);
    EXPECT_FALSE(QFile::exists(staged(u"ran"_s))) << "the script was not started";

    trap.clearFailures();
    options.stagingFolder = dir.filePath(u"no-such-folder"_s);
    ScriptRasteriserStage stage(shell, options, &window);
    EXPECT_FALSE(finish(stage.rasterise(input, trap)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 152);
    EXPECT_EQ(failures[0].description, u"Path not found"_s);
}

TEST_F(ScriptRasteriserStageTest, aSecondStageIsRefusedWhileTheFirstRuns)
{
    ScriptRasteriserStage first(shell, options);
    ScriptRasteriserStage second(shell, options);
    EXPECT_EQ(first.beginRun(), QString());
    EXPECT_EQ(second.beginRun(),
              u"Another Pressling window is converting files. Try again when it has finished."_s);
    first.endRun();
    EXPECT_EQ(second.beginRun(), QString());
    second.endRun();
}

TEST_F(ScriptRasteriserStageTest, aRefusedRunLeavesTheStagingFilesAlone)
{
    ScriptRasteriserStage running(shell, options);
    ASSERT_EQ(running.beginRun(), QString());
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s), "being converted"));

    ScriptRasteriserStage stage(shell, options, &window);
    InputList list;
    list.add(input);
    FakePrinter printer;
    ConversionRun run({list, window, dialogs, sameStagesEveryRun({&stage, &printer})});
    finish(run.startConverting());

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              u"Another Pressling window is converting files. Try again when it has finished."_s);
    EXPECT_EQ(dialogs.shown[0].title, u"Pressling"_s);
    EXPECT_EQ(readFile(staged(u"current.eps"_s)), "being converted");
    EXPECT_TRUE(printer.handshakes.isEmpty());
}

TEST_F(ScriptRasteriserStageTest, theStagingFolderIsTheApplicationsOrTheUsers)
{
    ScriptRasteriserOptions installed;
    installed.applicationFolder = dir.filePath(u"app"_s);
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"app/ps"_s));
    {
        ScriptRasteriserStage stage(shell, installed);
        EXPECT_EQ(stage.scriptPath(), dir.filePath(u"app/ps/eps2jpg.sh"_s));
        EXPECT_EQ(stage.beginRun(), QString());
        EXPECT_EQ(stage.stagingFolder(), dir.filePath(u"app/ps/"_s));
        EXPECT_TRUE(QFile::exists(dir.filePath(u"app/ps/pressling.lock"_s)));
        stage.endRun();
        EXPECT_FALSE(QFile::exists(dir.filePath(u"app/ps/pressling.lock"_s)));
    }
    // An application folder whose ps folder cannot be written to (here: has
    // none) stages in the user's cache; the script stays where it is.
    installed.applicationFolder = dir.filePath(u"elsewhere"_s);
    ScriptRasteriserStage stage(shell, installed);
    EXPECT_EQ(stage.beginRun(), QString());
    EXPECT_EQ(stage.stagingFolder(), qEnvironmentVariable("XDG_CACHE_HOME") + u"/pressling/ps/"_s);
    EXPECT_TRUE(QFileInfo(stage.stagingFolder()).isDir());
    EXPECT_EQ(stage.scriptPath(), dir.filePath(u"elsewhere/ps/eps2jpg.sh"_s));
    stage.endRun();
}

// A printer stage that takes the image the way the real one does: prints
// when there is one, and removes it.
class ImageTaker : public PrinterStage
{
public:
    explicit ImageTaker(QString image) : m_image(std::move(image)) {}

    QCoro::Task<> handshake(QString, ErrorTrap &) override { co_return; }
    QCoro::Task<Outcome> print(QString outputPath, RenderedPage, ErrorTrap &) override
    {
        if (!QFile::exists(m_image))
            co_return Outcome::NoImage;
        if (!QImage(m_image).isNull())
            printed.append(outputPath);
        QFile::remove(m_image);
        QFile::remove(QFileInfo(m_image).path() + u"/current.job"_s); // as the real printer
        co_return Outcome::Printed;
    }

    QStringList printed;

private:
    QString m_image;
};

TEST_F(ScriptRasteriserStageTest, aRunThroughTheRealScriptGoesOnPastABadEntry)
{
    const QString built = builtStageDir();
    options.scriptPath = built + u"/ps/eps2jpg.sh"_s;
    options.bound = ScriptRasteriserOptions::defaultBound();
    ASSERT_TRUE(writeFile(dir.filePath(u"good.eps"_s),
                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n"
                          "0 0 100 50 rectfill showpage\n"));
    ASSERT_TRUE(writeFile(dir.filePath(u"bad.eps"_s), "this is no PostScript\n"));

    ScriptRasteriserStage stage(shell, options, &window);
    ImageTaker printer(staged(u"current.jpg"_s));
    InputList list;
    list.addMany(
        {dir.filePath(u"good.eps"_s), dir.filePath(u"bad.eps"_s), dir.filePath(u"good.eps"_s)});
    ConversionRun run({list, window, dialogs, sameStagesEveryRun({&stage, &printer})});
    finish(run.startConverting());

    EXPECT_EQ(printer.printed, (QStringList{u"/out/good.pdf"_s, u"/out/good.pdf"_s}));
    // No error box on the way; the closing box names the file that got no PDF.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith(u"Converted 2 of 3 files.\r\rThese files got no PDF:\r"_s +
                                         dir.filePath(u"bad.eps"_s) + u" - "_s))
        << dialogs.messages()[0].toStdString();
    EXPECT_EQ(QDir(dir.filePath(u"stage"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "the staging folder is left empty, its lock released";
}

} // namespace
