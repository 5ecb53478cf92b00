// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/GsWorker.h"
#include "convert/ScriptRasteriserStage.h"
#include "convert/StagingFolder.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterOptions.h"
#include "support/PdfFacts.h"
#include "support/ScriptStageFixture.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Page = PdfWriterOptions::Page;
using Compression = PdfWriterOptions::Compression;

// A child of the worker: a job running.
QList<qint64> jobsOf(qint64 worker)
{
    // The worker's job is a child of its main thread, whose pids the kernel lists space-separated
    // in this /proc file. When the read yields nothing, the list comes back empty.
    QList<qint64> jobs;
    const QString children =
        QString::fromLatin1(readFile(u"/proc/%1/task/%1/children"_s.arg(worker)).trimmed());
    for (const QString &pid : children.split(u' ', Qt::SkipEmptyParts))
        jobs.append(pid.toLongLong());
    return jobs;
}

// A process counts as gone when its stat can no longer be read, or when its state field after the
// command name is Z: it has exited but has not been reaped yet.
bool isGone(qint64 pid)
{
    const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    return stat.isEmpty() || stat.contains(") Z ");
}

// Waits at most 30 s and returns only standard output. If the program is still running or cannot
// be found, whatever output arrived so far, possibly nothing, is returned.
QByteArray tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// What a vector page shows: its size, its text and its fonts (name, type,
// embedded, subset), less what changes between any two runs (subset tags,
// object numbers, the order fonts are listed in).
QByteArray vectorPage(const QString &pdf)
{
    // Of the pdfinfo output only the page-size line is kept. The other lines are dropped.
    static const QRegularExpression pageSize(u"^Page size:.*$"_s,
                                             QRegularExpression::MultilineOption);
    QByteArray facts =
        pageSize.match(QString::fromUtf8(tool(u"pdfinfo"_s, {pdf}))).captured().toUtf8();
    facts += '\n' + tool(u"pdftotext"_s, {pdf, u"-"_s});
    // The optional six-capital-letter subset tag and its + are left out of the name. The lazy type
    // group stops at the first pair of yes/no columns, which are the embedded and subset flags.
    static const QRegularExpression font(
        u"^(?:[A-Z]{6}\\+)?(\\S+)\\s+(.*?)\\s+(yes|no)\\s+(yes|no)\\s"_s);
    QStringList fonts;
    // mid(2) skips the two heading lines pdffonts prints before the table.
    for (const QString &line : QString::fromUtf8(tool(u"pdffonts"_s, {pdf})).split(u'\n').mid(2))
        if (const auto match = font.match(line); match.hasMatch())
            fonts.append(match.captured(1) + u' ' + match.captured(2) + u' ' + match.captured(3) +
                         u' ' + match.captured(4));
    // Sorting removes any dependence on the order pdffonts lists the fonts in.
    fonts.sort();
    return facts + fonts.join(u'\n').toUtf8();
}

// The real script through the stage, once with a warm worker and once with
// gs per file.
class GsWorkerStageTest : public ScriptStageFixture
{
protected:
    void SetUp() override
    {
        ScriptStageFixture::SetUp();
        options.scriptPath = builtStageDir() + u"/ps/eps2jpg.sh"_s;
        options.bound = ScriptRasteriserOptions::defaultBound();
    }

    // A copy of the options that also names the folder holding the worker program and gives this
    // stage its own staging folder, so a plain gs stage and a worker stage can run side by side.
    ScriptRasteriserOptions withWorker(const QString &programs = builtStageDir()) const
    {
        ScriptRasteriserOptions withWorker = options;
        withWorker.gsWorkerFolder = programs;
        withWorker.stagingFolder = dir.filePath(u"worker-stage"_s);
        return withWorker;
    }

    // The stage's worker and its job, once the job for a figure runs: (0, 0)
    // when none came.
    std::pair<qint64, qint64> workerAndJob(ScriptRasteriserStage &stage)
    {
        // Waits until the worker is running and has at least one child, which is the job for the
        // figure.
        EXPECT_EVENTUALLY(stage.gsWorker()->processId() != 0 &&
                          !jobsOf(stage.gsWorker()->processId()).isEmpty());
        const qint64 worker = stage.gsWorker()->processId();
        const QList<qint64> jobs = jobsOf(worker);
        // If the job ended between the wait and this read, (0, 0) comes back, and callers stop at
        // ASSERT_NE(job, 0).
        return jobs.isEmpty() ? std::pair<qint64, qint64>{} : std::pair{worker, jobs.first()};
    }

    // The page the stage left for `input`, moved out of its way: an image's
    // bytes, a vector page's facts; empty when none.
    QByteArray rasterise(ScriptRasteriserStage &stage, const QString &input)
    {
        // The task is finished before the staging folder is searched, so the page is complete.
        finish(stage.rasterise(input, trap));
        // The first name in PageNames that exists wins. It is moved out so that the next call on
        // the same stage cannot find a page left by this one.
        for (const QString &name : StagingFolder::PageNames) {
            const QString path = stage.stagingFolder() + name;
            if (!QFile::exists(path))
                continue;
            const QString kept = dir.filePath(u"page-"_s + name);
            // QFile::rename does not overwrite an existing file, so the copy kept from the
            // previous call is removed first.
            QFile::remove(kept);
            QFile::rename(path, kept);
            // Images are compared byte for byte. PDF pages are first checked for reader
            // complaints, then reduced to the facts vectorPage keeps.
            if (!name.endsWith(u".pdf"_s))
                return readFile(kept);
            EXPECT_EQ(PdfFacts::whatReadersSay(kept), QString());
            return vectorPage(kept);
        }
        return {};
    }

    QString figure(const QString &name, const QByteArray &postscript)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, postscript));
        return path;
    }
};

// Each of the six modes builds a fresh plain-gs stage and a worker stage with the same preferences
// at a fixed resolution of 72. Every figure must give the same page bytes and the same reason from
// both stages. Only broken.eps may give no page.
TEST_F(GsWorkerStageTest, pagesFromTheWorkerAreThoseOfGsInEveryOutputMode)
{
    const QString samples = builtStageDir() + u"/Samples/"_s;
    const QStringList figures{
        samples + u"small-logo.eps"_s, samples + u"cmyk-colours.eps"_s,
        samples + u"standard-fonts.eps"_s,
        // No box: the ink is measured, left of and below the origin too.
        figure(u"unboxed.eps"_s, "%!PS-Adobe-3.0 EPSF-3.0\n-20 -10 60 40 rectfill\n"),
        figure(u"broken.eps"_s, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchop\n")};
    struct Mode
    {
        Page page;
        Compression compression;
        bool vector;
    };
    const Mode modes[] = {
        {Page::Paper, Compression::Jpeg, false},     {Page::Figure, Compression::Jpeg, false},
        {Page::Paper, Compression::Lossless, false}, {Page::Figure, Compression::Lossless, false},
        {Page::Paper, Compression::Jpeg, true},      {Page::Figure, Compression::Jpeg, true}};

    QString lastReason;
    for (const Mode &mode : modes) {
        options.preferences.options.page = mode.page;
        options.preferences.options.compression = mode.compression;
        options.preferences.options.vectorPages = mode.vector;
        options.preferences.options.resolution = 72;
        ScriptRasteriserStage gs(options);
        ScriptRasteriserStage warm(withWorker());
        ASSERT_EQ(gs.beginRun(), QString());
        ASSERT_EQ(warm.beginRun(), QString());
        for (const QString &input : figures) {
            SCOPED_TRACE((u"%1 page %2 compression %3 vector %4"_s.arg(input)
                              .arg(int(mode.page))
                              .arg(int(mode.compression))
                              .arg(mode.vector))
                             .toStdString());
            const QByteArray byGs = rasterise(gs, input);
            const QByteArray byWorker = rasterise(warm, input);
            EXPECT_EQ(byWorker.isEmpty(), input.endsWith(u"broken.eps"_s));
            EXPECT_TRUE(byWorker == byGs);
            EXPECT_EQ(warm.whyNoImage(), gs.whyNoImage());
        }
        // A nonzero pid shows that the worker really started, so the matching pages did not all
        // come from gs run per file.
        ASSERT_NE(warm.gsWorker()->processId(), 0) << "the pages came through the worker";
        lastReason = warm.whyNoImage();
        warm.endRun();
        gs.endRun();
        // Ending the run removes the worker's own folder inside the worker stage's staging folder.
        EXPECT_FALSE(QDir(dir.filePath(u"worker-stage/gsworker"_s)).exists());
    }
    // This reason comes from the last mode, in which broken.eps was the last figure rasterised.
    EXPECT_EQ(lastReason, u"Ghostscript error /undefined in nosuchop"_s);
    EXPECT_TRUE(trap.failures().empty());
}

TEST_F(GsWorkerStageTest, aWorkerKilledMidJobFailsItsEntryWithAReasonAndIsStartedAgain)
{
    // The endless loop keeps the job busy, so the worker can be killed while the job is still at
    // work.
    const QString endless = figure(u"endless.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    const QString good =
        figure(u"good.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n0 0 10 10 rectfill\n");
    ScriptRasteriserStage stage(withWorker());
    ASSERT_EQ(stage.beginRun(), QString());
    auto task = stage.rasterise(endless, trap);
    const auto [worker, job] = workerAndJob(stage);
    ASSERT_NE(job, 0);
    ::kill(pid_t(worker), SIGKILL);

    // The task reports no page, and the reason comes from the script.
    EXPECT_FALSE(finish(std::move(task))) << "no page, and the script says why";
    EXPECT_EQ(stage.whyNoImage(), u"the worker ended before the job did"_s);
    // The job was the killed worker's child, and it must end too rather than keep looping.
    EXPECT_EVENTUALLY(isGone(job));

    // The next figure starts a new worker, so its pid differs from the killed one.
    EXPECT_FALSE(rasterise(stage, good).isEmpty());
    EXPECT_NE(stage.gsWorker()->processId(), 0);
    EXPECT_NE(stage.gsWorker()->processId(), worker);
    EXPECT_TRUE(trap.failures().empty());
    stage.endRun();
}

TEST_F(GsWorkerStageTest, aStoppedWorkerFailsOnlyTheEntryAtWorkAndIsReplaced)
{
    // The scope guard unsets the variable on every way out of the test, including a failed ASSERT,
    // so later tests do not inherit it.
    qputenv("EPS2JPG_TIMEOUT", "2");
    const auto restore = qScopeGuard([] { qunsetenv("EPS2JPG_TIMEOUT"); });
    const QString endless = figure(u"endless.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    const QString good =
        figure(u"good.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n0 0 10 10 rectfill\n");
    ScriptRasteriserStage stage(withWorker());
    ASSERT_EQ(stage.beginRun(), QString());
    auto task = stage.rasterise(endless, trap);
    const auto [worker, job] = workerAndJob(stage);
    ASSERT_NE(job, 0);
    ::kill(pid_t(worker), SIGSTOP);

    // The entry fails with the script's reason, not at the stage's bound.
    EXPECT_FALSE(finish(std::move(task)));
    // With the worker stopped, the script gives up and states its reason. The stage's own bound
    // does not fire, so the trap records no failure.
    EXPECT_EQ(stage.whyNoImage(), u"the worker did not answer within 7 s"_s);
    EXPECT_TRUE(trap.failures().empty());
    // The stopped worker and its job are both ended, not left stopped.
    EXPECT_EVENTUALLY(isGone(worker) && isGone(job));
    // A worker stopped between entries is not handed the next one either.
    EXPECT_FALSE(rasterise(stage, good).isEmpty());
    const qint64 second = stage.gsWorker()->processId();
    EXPECT_NE(second, 0);
    ::kill(pid_t(second), SIGSTOP);
    // Waits until /proc shows state T, so the next entry meets a worker that is already stopped.
    EXPECT_EVENTUALLY(readFile(u"/proc/%1/stat"_s.arg(second)).contains(") T "));
    EXPECT_FALSE(rasterise(stage, good).isEmpty()) << stage.whyNoImage().toStdString();
    // The stage replaced the stopped worker instead of handing it the entry.
    EXPECT_NE(stage.gsWorker()->processId(), second);
    EXPECT_TRUE(trap.failures().empty());
    stage.endRun();
    // Ending the run also disposes of the second worker, which was left stopped.
    EXPECT_EVENTUALLY(isGone(second));
}

TEST_F(GsWorkerStageTest, stoppingEndsTheWorkersJobAtOnceAndKeepsTheWorker)
{
    const QString endless = figure(u"endless.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    ScriptRasteriserStage stage(withWorker());
    ASSERT_EQ(stage.beginRun(), QString());
    auto task = stage.rasterise(endless, trap);
    const auto [worker, job] = workerAndJob(stage);
    ASSERT_NE(job, 0);
    // Cancelling ends only the job. The worker's pid stays the same, so no new worker was started.
    stage.cancel();
    EXPECT_FALSE(finish(std::move(task)));
    EXPECT_EVENTUALLY(isGone(job));
    EXPECT_EQ(stage.gsWorker()->processId(), worker);
    stage.endRun();
    // Killed with its run, without waiting; reaped once the loop hears of it.
    EXPECT_EVENTUALLY(isGone(worker));
}

TEST_F(GsWorkerStageTest, withoutTheWorkerProgramTheScriptRunsGsAndTheStageSaysWhyOnce)
{
    const QString good =
        figure(u"good.eps"_s, "%!PS\n%%BoundingBox: 0 0 10 10\n0 0 10 10 rectfill\n");
    // The worker program is looked for in a folder that does not exist.
    ScriptRasteriserOptions missing = withWorker(dir.filePath(u"nowhere"_s));
    QStringList told;
    // The lambda holds told by reference. told is declared before the stage, so it outlives every
    // call the stage can make.
    missing.gsWorkerUnavailable = [&](const QString &why) { told.append(why); };
    ScriptRasteriserStage stage(missing);
    ASSERT_EQ(stage.beginRun(), QString());
    EXPECT_FALSE(rasterise(stage, good).isEmpty());
    EXPECT_FALSE(rasterise(stage, good).isEmpty());
    // Two figures are rasterised, but the unavailable worker is reported only once. The message
    // names the missing program.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(u"pressling-gs-worker"_s)) << told[0].toStdString();
    stage.endRun();
}

} // namespace
