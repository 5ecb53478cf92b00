// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/IniSettingsStore.h"
#include "support/CommandLineEnvironment.h"
#include "support/PdfFacts.h"
#include "support/TestAppFolder.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A minimal EPS whose bounding box is 200 by 100 points and which fills one rectangle. SetUp
// writes it under two names, and some tests reuse it as the content of names that do not end in
// .eps, such as README.
const QByteArray Figure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
                          "0 0 1 setrgbcolor 10 10 180 80 rectfill showpage\n";

// A figure whose page, with --page figure, tells which figure it came from.
QByteArray figureOfWidth(int width, const char *work = "")
{
    // The width goes into the bounding box, so a run with --page figure gives a page of that many
    // points. For example, figureOfWidth(120) leads pageWidths to read back 120. `work` is
    // PostScript run before the drawing, such as SlowWork, which delays the page.
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + QByteArray::number(width) + " 100\n" +
           work + "\n0 setgray 5 5 20 20 rectfill showpage\n";
}

// Ghostscript counting for a second or more before it draws.
const char *const SlowWork = "0 1 30000000 { pop } for";

// The processes whose command line or working folder lies below `folder`.
QStringList processesBelow(const QString &folder)
{
    QStringList found;
    // Only numeric entries of /proc are processes.
    const QStringList pids = QDir(u"/proc"_s).entryList({u"[0-9]*"_s}, QDir::Dirs);
    for (const QString &pid : pids) {
        // The arguments in cmdline are separated by NUL bytes. Turning them into spaces lets a
        // folder path be searched in the whole line, and lets callers filter the line by the
        // program's name.
        const QByteArray commandLine = readFile(u"/proc/%1/cmdline"_s.arg(pid)).replace('\0', ' ');
        const QString cwd = QFileInfo(u"/proc/%1/cwd"_s.arg(pid)).symLinkTarget();
        // A process counts if a path below `folder` is among its arguments or if it runs inside
        // the folder. The command line is returned rather than the pid, so a failing expectation
        // prints what was left.
        if (commandLine.contains(folder.toUtf8()) || cwd.startsWith(folder))
            found.append(QString::fromUtf8(commandLine));
    }
    return found;
}

// Runs the real program from a copy of the built program folder, so its
// staging folder is its own, with no display and a settings folder of its own.
class BatchModeTest : public ::testing::Test
{
protected:
    // Each test gets its own copy of the program, the PDF writer and the shipped scripts, plus
    // fresh home and work folders. The inputs are chart.eps and a map.EPS one folder deeper, so a
    // folder run must reach subfolders and accept the upper-case extension.
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid() && home.isValid() && work.isValid());
        for (const QString &file :
             QStringList{u"pressling"_s, u"quillmark-pdf-writer"_s} + ShippedScript)
            ASSERT_NO_FATAL_FAILURE(app.addShipped(file));
        ASSERT_TRUE(QDir(work.path()).mkpath(u"out"_s));
        ASSERT_TRUE(QDir(work.path()).mkpath(u"figures/sub"_s));
        ASSERT_TRUE(writeFile(work.filePath(u"figures/chart.eps"_s), Figure));
        ASSERT_TRUE(writeFile(work.filePath(u"figures/sub/map.EPS"_s), Figure));
    }

    // Starts the program of `appFolder` (the test's own when empty), or
    // `program` with the arguments given.
    void start(QProcess &process, const QStringList &arguments, const QString &appFolder = {},
               const QString &program = {})
    {
        // The timeout for the conversion script is set on every start. extraEnvironment is applied
        // after it, so a test can override any variable, including this one.
        QProcessEnvironment environment = commandLineEnvironment(home.path());
        environment.insert(u"EPS2JPG_TIMEOUT"_s, u"60"_s);
        for (auto entry = extraEnvironment.cbegin(); entry != extraEnvironment.cend(); ++entry)
            environment.insert(entry.key(), entry.value());
        // The runtime folder is made anew before each start with owner-only read, write and
        // execute. It is the runtime folder the tests give the program, and runFolders and
        // busyWorkers look for the program's staging files there.
        QDir(home.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process.setProcessEnvironment(environment);
        // An explicit `program` wins, as with /bin/bash for a pipe. Otherwise the pressling of
        // `appFolder` is started, or the test's own copy when `appFolder` is empty.
        process.start(program.isEmpty()
                          ? (appFolder.isEmpty() ? app.path() : appFolder) + u"/pressling"_s
                          : program,
                      arguments);
    }

    int finished(QProcess &process)
    {
        // The 240-second wait is a failed expectation, not a fatal one, so the output is still
        // read and reported.
        EXPECT_TRUE(process.waitForFinished(240000));
        // output and errors are overwritten on each call. Each check must therefore follow the run
        // it is about.
        output = QString::fromUtf8(process.readAllStandardOutput());
        errors = QString::fromUtf8(process.readAllStandardError());
        // A process killed by a signal gives -1. An expected status such as 128 + SIGTERM
        // therefore means the program caught the signal and exited with that code itself.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts the test's own program and blocks until it ends, returning its status.
    int run(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments);
        return finished(process);
    }

    // The width of the page of each PDF in `folder`, to the point (the
    // page is a whole number of dots), by file name.
    static QMap<QString, int> pageWidths(const QString &folder)
    {
        // A QMap keeps the names sorted, so two folders made in different orders still compare
        // equal.
        QMap<QString, int> widths;
        for (const QString &name : QDir(folder).entryList({u"*.pdf"_s}, QDir::Files))
            widths[name] = qRound(PdfFacts::read(folder + u'/' + name).mediaBox.width());
        return widths;
    }

    // The path of `name` in the shared out folder, where most runs put their PDFs.
    QString out(const QString &name) const { return work.filePath(u"out/"_s + name); }

    // The copied program folder. Tests may add files to it or remove files from it.
    TestAppFolder app;
    // home holds config, cache and runtime for the program. work holds the inputs and the out
    // folder.
    QTemporaryDir home, work;
    // Standard output and standard error of the last process passed to finished.
    QString output, errors;
    QMap<QString, QString> extraEnvironment; // for what the program starts
};

// Checks the exit status, a readable PDF for each input, and the stdout line format "ok", input
// and output, separated by tabs. The tally goes to stderr.
TEST_F(BatchModeTest, aFolderIsConvertedWithoutAnyDisplay)
{
    EXPECT_EQ(
        run({u"--convert"_s, u"--output"_s, work.filePath(u"out"_s), work.filePath(u"figures"_s)}),
        0)
        << errors.toStdString();
    EXPECT_TRUE(PdfFacts::read(out(u"chart.pdf"_s)).readable);
    EXPECT_TRUE(PdfFacts::read(out(u"map.pdf"_s)).readable);
    EXPECT_TRUE(output.contains(u"ok\t"_s + work.filePath(u"figures/chart.eps"_s) + u'\t' +
                                out(u"chart.pdf"_s) + u'\n'))
        << output.toStdString();
    EXPECT_TRUE(errors.contains(u"converted 2, failed 0, "_s));
}

TEST_F(BatchModeTest, oneFailedEntryMakesStatusOne)
{
    // README holds a valid figure but is named explicitly without .eps, and the test expects it to
    // fail with code 126. With one good file and one failed file, the status is 1.
    ASSERT_TRUE(writeFile(work.filePath(u"README"_s), Figure));
    // More workers than files only cost time to start: two are made.
    EXPECT_EQ(run({u"--convert"_s, u"-j"_s, u"1024"_s, u"-o"_s, work.filePath(u"out"_s),
                   work.filePath(u"README"_s), work.filePath(u"figures/chart.eps"_s)}),
              1);
    EXPECT_TRUE(output.contains(u"failed\t"_s + work.filePath(u"README"_s) + u"\t126\t"_s));
    EXPECT_TRUE(errors.contains(u"converted 1, failed 1, "_s));
    EXPECT_TRUE(errors.contains(u"pressling: --jobs 1024 lowered to 2 (one per file)\n"_s))
        << errors.toStdString();
}

TEST_F(BatchModeTest, usageErrorsAreStatusTwo)
{
    // An unknown option, no paths, and a missing output folder each give status 2. The output
    // folder is not created for the run.
    EXPECT_EQ(run({u"--convert"_s, u"--frobnicate"_s, work.filePath(u"figures"_s)}), 2);
    EXPECT_TRUE(errors.contains(u"unknown option --frobnicate"_s));
    EXPECT_EQ(run({u"--convert"_s}), 2);
    EXPECT_EQ(run({u"--convert"_s, u"--output"_s, work.filePath(u"missing"_s),
                   work.filePath(u"figures"_s)}),
              2);
    EXPECT_TRUE(errors.contains(u"does not exist"_s));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"missing"_s)));
}

TEST_F(BatchModeTest, theStoredOutputFolderIsUsedAndLeftAsItWas)
{
    // The output folder is stored with a trailing slash in Quillmark.ini under home/config. The
    // byte-for-byte comparison after the run shows a conversion reads the setting without
    // rewriting the file.
    IniSettingsStore store(home.filePath(u"config"_s));
    ASSERT_TRUE(store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s,
                                   work.filePath(u"out"_s) + u'/'));
    const QString ini = home.filePath(u"config/Quillmark.ini"_s);
    const QByteArray before = readFile(ini);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(run({u"--convert"_s, work.filePath(u"figures/chart.eps"_s)}), 0)
        << errors.toStdString();
    EXPECT_TRUE(PdfFacts::read(out(u"chart.pdf"_s)).readable);
    EXPECT_EQ(readFile(ini), before);
}

TEST_F(BatchModeTest, helpAndVersionNeedNoDisplay)
{
    EXPECT_EQ(run({u"--help"_s}), 0);
    EXPECT_TRUE(output.startsWith(u"Usage: pressling"_s));
    EXPECT_EQ(run({u"--version"_s}), 0);
    EXPECT_TRUE(output.startsWith(u"pressling "_s));
}

TEST_F(BatchModeTest, theWindowWithoutADisplaySaysSoInOneLine)
{
    // With no arguments the window is asked for. Without a display the run must fail with status 1
    // and exactly one line on stderr.
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"no display"_s));
}

// A figure that keeps Ghostscript busy for a while, bounded by the script's limit.
const QByteArray SlowFigure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                              "0 1 60000000 { pop } for 10 10 80 80 rectfill showpage\n";

// Processes whose working folder lies below `folder`: the script and
// Ghostscript run in the run's staging folder.
QStringList processesWorkingIn(const QString &folder)
{
    // Returns pids rather than command lines.
    QStringList found;
    // The entry list covers all of /proc, but entries that are not processes have no cwd link and
    // drop out on the empty check.
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        const QString cwd = QFileInfo(u"/proc/"_s + pid + u"/cwd"_s).symLinkTarget();
        // A zombie has state Z in the field after the parenthesised name in stat. It has already
        // exited and only waits to be reaped, so it does not count as running.
        if (!cwd.isEmpty() && cwd.startsWith(folder) &&
            !readFile(u"/proc/"_s + pid + u"/stat"_s).contains(") Z "))
            found.append(pid);
    }
    return found;
}

// Three ways to get status 1. A missing input gives code 152 and "File not found". An empty folder
// converts and fails nothing. A removed conversion script gives code 164.
TEST_F(BatchModeTest, everyRunEndsWithItsStatus)
{
    ASSERT_TRUE(QDir(work.path()).mkpath(u"empty"_s));
    EXPECT_EQ(
        run({u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(u"missing.eps"_s)}),
        1);
    EXPECT_TRUE(output.contains(u"\t152\tFile not found\n"_s)) << output.toStdString();
    EXPECT_EQ(run({u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(u"empty"_s)}),
              1);
    EXPECT_TRUE(errors.contains(u"converted 0, failed 0"_s));
    // Removing the script from this test's copy affects only this test, because SetUp copies the
    // folder anew.
    ASSERT_TRUE(QFile::remove(app.filePath(u"ps/eps2jpg.sh"_s)));
    EXPECT_EQ(run({u"--convert"_s, u"-o"_s, work.filePath(u"out"_s),
                   work.filePath(u"figures/chart.eps"_s)}),
              1);
    EXPECT_TRUE(output.contains(u"\t164\t"_s)) << output.toStdString();
}

TEST_F(BatchModeTest, everyNameKeepsItsOneLineAndHiddenNamesConvert)
{
    ASSERT_TRUE(QDir(work.path()).mkpath(u"odd"_s));
    // A tab in the name would split the stdout line, so the test expects it written as a backslash
    // followed by t. The content is not PostScript, which gives code 0 with its own message.
    ASSERT_TRUE(writeFile(work.filePath(u"odd/a\tb.eps"_s), "plain text"));
    // A leading dot does not hide a file from a folder run. The test expects .chart.pdf.
    ASSERT_TRUE(writeFile(work.filePath(u"odd/.chart.eps"_s), Figure));
    EXPECT_EQ(run({u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(u"odd"_s)}), 1);
    // Only the two entries produce lines. The summary goes to stderr.
    EXPECT_EQ(output.count(u'\n'), 2) << output.toStdString(); // two entries alone
    EXPECT_TRUE(output.contains(u"failed\t"_s + work.filePath(u"odd/a\\tb.eps"_s) +
                                u"\t0\tnot a PostScript file\n"_s))
        << output.toStdString();
    EXPECT_TRUE(output.contains(u"ok\t"_s + work.filePath(u"odd/.chart.eps"_s) + u'\t' +
                                out(u".chart.pdf"_s)));
    EXPECT_TRUE(PdfFacts::read(out(u".chart.pdf"_s)).readable);

    // A name whose bytes are not UTF-8 can only come from the shell.
    QProcess shell;
    // This run uses the system environment with only config and cache redirected, not
    // commandLineEnvironment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    shell.setProcessEnvironment(environment);
    // printf turns \377 into the single byte 0xFF, which is not valid UTF-8. $0 is the program and
    // $1 is the out folder.
    shell.start(u"/bin/sh"_s,
                {u"-c"_s, u"exec \"$0\" --convert -o \"$1\" \"$(printf '%s/\\377.eps' \"$1\")\""_s,
                 app.filePath(u"pressling"_s), work.filePath(u"out"_s)});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardOutput())
                    .contains(u"\t152\tthe file name is not valid UTF-8\n"_s));
}

TEST_F(BatchModeTest, aSecondCtrlCEndsAtOnceAndLeavesNothingBehind)
{
    ASSERT_TRUE(writeFile(work.filePath(u"slow.eps"_s), SlowFigure));
    // This test removes XDG_RUNTIME_DIR and expects the program's run folders under
    // cache/pressling/runs instead.
    const QString runs = home.filePath(u"cache/pressling/runs"_s);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without any display variable the run has no display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    process.setProcessEnvironment(environment);
    // A group of its own, as a shell gives a command: Ctrl+C reaches all of it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // With -j 1 the slow figure holds the only worker while chart.eps waits behind it.
    process.start(app.filePath(u"pressling"_s),
                  {u"--convert"_s, u"-j"_s, u"1"_s, u"-o"_s, work.filePath(u"out"_s),
                   work.filePath(u"slow.eps"_s), work.filePath(u"figures/chart.eps"_s)});
    ASSERT_TRUE(process.waitForStarted());
    // Ghostscript is at work on the slow figure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processesWorkingIn(runs).isEmpty(); }, 30000));
    // setpgid(0, 0) made the child lead its own group, so the group id equals its pid. A negative
    // pid sends the signal to the whole group.
    const auto group = -static_cast<pid_t>(process.processId());
    ::kill(group, SIGINT);
    // Signals of one kind do not queue: the second goes once the first is in.
    QByteArray said;
    // said collects stderr across polls, because each read returns only the new bytes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (said += process.readAllStandardError()).contains("stopping"); }, 10000));
    ::kill(group, SIGINT);
    EXPECT_TRUE(process.waitForFinished(60000));
    // The expected status is 130, the usual shell status for SIGINT.
    EXPECT_EQ(process.exitCode(), 128 + SIGINT);
    EXPECT_FALSE(QFileInfo::exists(out(u"slow.pdf"_s)));
    // The run must stop Ghostscript, not only itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesWorkingIn(runs).isEmpty(); }, 10000))
        << "nothing the run started is left running";
    // No run folder may be left behind.
    EXPECT_TRUE(QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BatchModeTest, workersGiveTheLinesAndPdfsOfOneWorkerAndTheLaterSameNamedFigureWins)
{
    // out1 and out3 receive the same list run with one and with three workers.
    for (const char *folder : {"a", "b", "out1", "out3"})
        ASSERT_TRUE(QDir(work.path()).mkpath(QString::fromLatin1(folder)));
    ASSERT_TRUE(writeFile(work.filePath(u"a/fig.eps"_s), figureOfWidth(110)));
    ASSERT_TRUE(writeFile(work.filePath(u"b/fig.eps"_s), figureOfWidth(120)));
    ASSERT_TRUE(writeFile(work.filePath(u"a/solo.eps"_s), figureOfWidth(130)));
    ASSERT_TRUE(writeFile(work.filePath(u"a/README"_s), Figure));
    // Six entries. a/fig.eps and b/fig.eps both map to fig.pdf. README is not .eps, gone.eps does
    // not exist, and solo.eps appears twice. That makes 4 converted and 2 failed.
    const QStringList list = {work.filePath(u"a/fig.eps"_s),  work.filePath(u"a/solo.eps"_s),
                              work.filePath(u"a/README"_s),   work.filePath(u"b/fig.eps"_s),
                              work.filePath(u"a/gone.eps"_s), work.filePath(u"a/solo.eps"_s)};

    QStringList lines[2];
    const QString outs[2] = {work.filePath(u"out1"_s), work.filePath(u"out3"_s)};
    const char *jobs[2] = {"1", "3"};
    for (int i : {0, 1}) {
        // The "--" keeps every following word a path.
        EXPECT_EQ(run(QStringList{u"--convert"_s, u"--page"_s, u"figure"_s, u"-j"_s,
                                  QString::fromLatin1(jobs[i]), u"-o"_s, outs[i], u"--"_s} +
                      list),
                  1)
            << errors.toStdString();
        // The out folder differs between the two runs, so it is masked before the lines are
        // compared. This mutates output, which is not used again for this run.
        lines[i] = output.replace(outs[i], u"OUT"_s).split(u'\n');
        // The final newline leaves an empty last element after split.
        lines[i].removeLast(); // after the last line's end
    }
    // Equal lines show the stdout order follows the input order, not which worker finished first.
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[0].size(), 6);
    EXPECT_TRUE(errors.contains(u"converted 4, failed 2, "_s)) << errors.toStdString();
    const auto widths = pageWidths(outs[0]);
    EXPECT_EQ(pageWidths(outs[1]), widths);
    // 120 is b/fig.eps, which comes later in the list than a/fig.eps at 110, so the later
    // same-named figure won.
    EXPECT_EQ(widths.value(u"fig.pdf"_s), 120);
    EXPECT_EQ(widths.value(u"solo.pdf"_s), 130);
}

TEST_F(BatchModeTest, twoCopiesConvertingAtOnceEachMakeTheirOwnPdfs)
{
    // A second program folder, made by plain copy, gives the other run its own staging.
    QTemporaryDir otherApp;
    ASSERT_TRUE(QDir(otherApp.path()).mkpath(u"ps"_s));
    for (const QString &file :
         QStringList{u"pressling"_s, u"quillmark-pdf-writer"_s} + ShippedScript)
        ASSERT_TRUE(QFile::copy(app.filePath(file), otherApp.filePath(file)));
    QStringList inputs[2];
    for (int copy : {0, 1}) {
        for (int i = 0; i < 3; ++i) {
            // Copy 0 gets widths 100, 110 and 120. Copy 1 gets 130, 140 and 150.
            const int width = 100 + 10 * (3 * copy + i);
            const QString path = work.filePath(u"figures/w%1.eps"_s.arg(width));
            ASSERT_TRUE(writeFile(path, figureOfWidth(width)));
            inputs[copy].append(path);
        }
    }
    QProcess processes[2];
    // Both runs are started before either is waited for, so they convert at the same time.
    for (int copy : {0, 1})
        start(processes[copy],
              QStringList{u"--convert"_s, u"--page=figure"_s, u"-j"_s, u"2"_s, u"-o"_s,
                          work.filePath(u"out"_s)} +
                  inputs[copy],
              copy == 0 ? app.path() : otherApp.path());
    for (QProcess &process : processes)
        EXPECT_EQ(finished(process), 0) << errors.toStdString();
    const auto widths = pageWidths(work.filePath(u"out"_s));
    EXPECT_EQ(widths.size(), 6);
    // Each w<width>.pdf must have a page as wide as its own figure. A PDF drawn from the other
    // run's figure would break this.
    for (auto width = widths.cbegin(); width != widths.cend(); ++width)
        EXPECT_EQ(u"w%1.pdf"_s.arg(width.value()), width.key());
}

TEST_F(BatchModeTest, aFirstCtrlCLetsTheBusyFilesFinishAndLeavesNoProcess)
{
    QStringList inputs;
    for (int width : {110, 120, 130}) {
        inputs.append(work.filePath(u"figures/slow%1.eps"_s.arg(width)));
        ASSERT_TRUE(writeFile(inputs.last(), figureOfWidth(width, SlowWork)));
    }
    QProcess process;
    // Its own session, as a shell's job: Ctrl+C goes to the whole group.
    process.setChildProcessModifier([] { ::setsid(); });
    start(process,
          QStringList{u"--convert"_s, u"-j"_s, u"2"_s, u"-o"_s, work.filePath(u"out"_s)} + inputs);
    // Counts the current.eps files staged anywhere under the runtime folder, one per worker busy
    // on a file.
    const auto busyWorkers = [&] {
        int busy = 0;
        QDirIterator staged(home.filePath(u"runtime"_s), {u"current.eps"_s}, QDir::Files,
                            QDirIterator::Subdirectories);
        for (; staged.hasNext(); staged.next())
            ++busy;
        return busy;
    };
    // Both workers must be mid-file before the signal, so the third figure is still unstarted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busyWorkers() == 2; }, 60000));
    ASSERT_EQ(::kill(-pid_t(process.processId()), SIGINT), 0);

    EXPECT_EQ(finished(process), 1) << errors.toStdString();
    // The two busy files finish. The unstarted one is counted as failed, and the status is 1.
    EXPECT_TRUE(errors.contains(u"converted 2, failed 1, "_s)) << errors.toStdString();
    EXPECT_EQ(pageWidths(work.filePath(u"out"_s)).size(), 2);
    // A process that was ending as the program ended may take a moment to go.
    EXPECT_EVENTUALLY(processesBelow(home.path()).isEmpty() &&
                      processesBelow(app.path()).isEmpty());
}

// The run folders under the runtime folder the tests give the program.
QStringList runFolders(const QString &runtime)
{
    // Only entries named run-*. The extra QDir::System filter keeps non-folder entries in the
    // listing along with folders.
    return QDir(runtime + u"/pressling"_s)
        .entryList({u"run-*"_s}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}

TEST_F(BatchModeTest, sigtermDuringThePrintStepLeavesNoPrinterNoSpoolFileAndTheNewerRunsPdf)
{
    // A printer that takes its time: once it has the job it waits, then
    // writes over whatever stands at the output path by then.
    TestAppFolder stopped;
    ASSERT_TRUE(stopped.isValid());
    for (const QString &file : QStringList{u"pressling"_s} + ShippedScript)
        ASSERT_NO_FATAL_FAILURE(stopped.addShipped(file));
    // The fake writer marks that it has the job, waits for the go mark, and then overwrites the
    // final PDF path with "stale".
    ASSERT_TRUE(writeFile(stopped.filePath(u"quillmark-pdf-writer"_s),
                          "#!/bin/sh\ntouch \"$MARKS/printing\"\n"
                          "while [ ! -e \"$MARKS/go\" ]; do sleep 0.05; done\n"
                          "echo stale > \"$FAKE_OUT\"\n",
                          true));
    const QString pdf = out(u"chart.pdf"_s);
    const QString temporary = work.filePath(u"tmp"_s);
    ASSERT_TRUE(QDir().mkpath(temporary));
    // TMPDIR points at a folder of the test's own, so any spool file left behind would show there.
    extraEnvironment = {{u"MARKS"_s, work.path()}, {u"FAKE_OUT"_s, pdf}, {u"TMPDIR"_s, temporary}};
    QProcess process;
    start(process,
          {u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(u"figures/chart.eps"_s)},
          stopped.path());
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(work.filePath(u"printing"_s)); }, 60000));
    // The signal goes to the program alone, not to its group. Ending the printer is up to the
    // program.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    EXPECT_EQ(finished(process), 128 + SIGTERM) << errors.toStdString();
    EXPECT_EQ(processesBelow(stopped.path()), QStringList()) << "the printer died with the run";
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "no spool file";
    EXPECT_EQ(runFolders(home.filePath(u"runtime"_s)), QStringList());

    // A normal run with the real writer then makes the PDF.
    EXPECT_EQ(run({u"--convert"_s, u"-o"_s, work.filePath(u"out"_s),
                   work.filePath(u"figures/chart.eps"_s)}),
              0)
        << errors.toStdString();
    const QByteArray newer = readFile(pdf);
    EXPECT_TRUE(newer.startsWith("%PDF-"));
    // Creating go would let a surviving printer write "stale". The unchanged PDF shows that it had
    // already died.
    ASSERT_TRUE(writeFile(work.filePath(u"go"_s), {}));
    EXPECT_EQ(readFile(pdf), newer);
}

TEST_F(BatchModeTest, aClosedTerminalEndsTheRunWithNothingLeft)
{
    ASSERT_TRUE(writeFile(work.filePath(u"slow.eps"_s), SlowFigure));
    const QString runtime = home.filePath(u"runtime"_s);
    QProcess process;
    start(process,
          {u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(u"slow.eps"_s)});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processesWorkingIn(runtime).isEmpty(); }, 30000));
    // SIGHUP stands for the closed terminal. The expected status is 128 + 1.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGHUP), 0);
    EXPECT_EQ(finished(process), 128 + SIGHUP);
    EXPECT_EQ(processesWorkingIn(runtime), QStringList());
    EXPECT_EQ(processesBelow(app.path()), QStringList());
    EXPECT_EQ(runFolders(runtime), QStringList());
}

// Killed outright, the program runs no handler of its own: whatever it
// started must go by itself, with no one left to stop it. Two seconds,
// not the time limit of a script or a job.
TEST_F(BatchModeTest, killedOutrightItLeavesNothingRunningWithinTwoSeconds)
{
    ASSERT_TRUE(writeFile(work.filePath(u"slow.eps"_s), SlowFigure));
    // The worker and client programs are needed only by the "run" row.
    for (const QString &file : {u"pressling-gs-worker"_s, u"pressling-gs-client"_s})
        ASSERT_NO_FATAL_FAILURE(app.addShipped(file));
    // A printer that keeps the job until the test ends.
    TestAppFolder printing;
    ASSERT_TRUE(printing.isValid());
    for (const QString &file : QStringList{u"pressling"_s} + ShippedScript)
        ASSERT_NO_FATAL_FAILURE(printing.addShipped(file));
    ASSERT_TRUE(writeFile(printing.filePath(u"quillmark-pdf-writer"_s),
                          "#!/bin/sh\ntouch \"$MARKS/printing\"\nexec sleep 300\n", true));
    extraEnvironment = {{u"MARKS"_s, work.path()}};
    const auto running = [&](const QString &appFolder) {
        // Both the program folder and home are searched, so staging inside home counts too.
        return processesBelow(appFolder) + processesBelow(home.path());
    };
    const auto anyLine = [&](const QString &appFolder, const QString &start) {
        // The name must begin the line or follow a slash. This way "gs " does not match inside
        // another program's name.
        return !running(appFolder).filter(QRegularExpression(u"(^|/)"_s + start)).isEmpty();
    };
    const struct
    {
        const char *name;
        const char *worker;
        QString appFolder;
        QString input;
        std::function<bool()> busy;
    } table[] = {
        {"Ghostscript for each file", "off", app.path(), u"slow.eps"_s,
         [&] { return anyLine(app.path(), u"gs "_s); }},
        // The worker and its job, which is a copy of the worker; a run of
        // one file starts one only when asked.
        {"the worker's job", "run", app.path(), u"slow.eps"_s,
         [&] {
             // At least two worker command lines are expected, the worker and its job, plus a
             // running client.
             return running(app.path()).filter(u"pressling-gs-worker"_s).size() >= 2 &&
                    anyLine(app.path(), u"pressling-gs-client "_s);
         }},
        {"the printer program", "off", printing.path(), u"figures/chart.eps"_s,
         [&] { return QFile::exists(work.filePath(u"printing"_s)); }},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // extraEnvironment carries over between rows. Only the worker setting changes, and MARKS
        // stays set.
        extraEnvironment[u"PRESSLING_GS_WORKER"_s] = QString::fromLatin1(row.worker);
        QProcess process;
        start(process, {u"--convert"_s, u"-o"_s, work.filePath(u"out"_s), work.filePath(row.input)},
              row.appFolder);
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor(row.busy, 60000))
            << running(row.appFolder).join(u'\n').toStdString();
        // QProcess::kill sends SIGKILL, so no handler of the program runs.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        // Everything started must be gone within 2 seconds of the kill.
        EXPECT_TRUE(QTest::qWaitFor([&] { return running(row.appFolder).isEmpty(); }, 2000))
            << "left running: " << running(row.appFolder).join(u'\n').toStdString();
    }
}

TEST_F(BatchModeTest, resultsThatCannotBeWrittenEndTheRunAtOnceWithNothingLeft)
{
    ASSERT_TRUE(writeFile(work.filePath(u"slow.eps"_s), SlowFigure));
    const QString runtime = home.filePath(u"runtime"_s);
    struct Case
    {
        const char *name;
        bool readerGone; // else a full disk
        int status;
        const char *said;
    };
    // A reader that has gone is expected to give 141 (128 + SIGPIPE) with nothing particular said.
    // A full disk is expected to give 2 and the system's message. The empty string in the first
    // case is contained in any stderr.
    for (const Case &c : {Case{"a reader that has gone", true, 128 + SIGPIPE, ""},
                          Case{"a full disk", false, 2, "No space left on device"}}) {
        SCOPED_TRACE(c.name);
        // The quick figure's line is the first write; the slow one is still
        // being drawn then.
        const QStringList arguments = {u"--convert"_s,
                                       u"-j"_s,
                                       u"2"_s,
                                       u"-o"_s,
                                       work.filePath(u"out"_s),
                                       work.filePath(u"figures/chart.eps"_s),
                                       work.filePath(u"slow.eps"_s)};
        QProcess process;
        if (c.readerGone) {
            // As `pressling ... | head -n0`, the program's own status passed on.
            start(process,
                  QStringList{u"-c"_s, u"\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}"_s,
                              app.filePath(u"pressling"_s)} +
                      arguments,
                  {}, u"/bin/bash"_s);
        } else {
            // Every write to /dev/full fails with ENOSPC.
            process.setStandardOutputFile(u"/dev/full"_s);
            start(process, arguments);
        }
        EXPECT_EQ(finished(process), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.said))) << errors.toStdString();
        // Ending early must still stop Ghostscript and remove the run folder.
        EXPECT_EQ(processesWorkingIn(runtime), QStringList());
        EXPECT_EQ(runFolders(runtime), QStringList());
    }
}

TEST_F(BatchModeTest, theRunFolderRemovedOrReplacedByALinkFailsTheRestAndWritesNothingElsewhere)
{
    ASSERT_TRUE(writeFile(work.filePath(u"slow.eps"_s), SlowFigure));
    ASSERT_TRUE(QDir(work.path()).mkpath(u"decoy"_s));
    const QString runtime = home.filePath(u"runtime"_s);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a link" : "removed");
        QProcess process;
        start(process, {u"--convert"_s, u"-j"_s, u"1"_s, u"-o"_s, work.filePath(u"out"_s),
                        work.filePath(u"slow.eps"_s), work.filePath(u"figures/chart.eps"_s),
                        work.filePath(u"figures/sub/map.EPS"_s)});
        ASSERT_TRUE(process.waitForStarted());
        // Once Ghostscript is working on slow.eps, exactly one run folder exists.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !processesWorkingIn(runtime).isEmpty(); }, 30000));
        const QStringList runs = runFolders(runtime);
        ASSERT_EQ(runs.size(), 1);
        const QString folder = runtime + u"/pressling/"_s + runs[0];
        if (replaced) {
            // The folder is renamed, and a link to an empty decoy takes its name. Writes that
            // follow the link would land in decoy.
            ASSERT_TRUE(QDir().rename(folder, folder + u".moved"_s));
            ASSERT_TRUE(QFile::link(work.filePath(u"decoy"_s), folder));
        } else {
            // Removal is retried, since the program may be writing files into the folder while it
            // is being removed.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QDir(folder).removeRecursively() && !QFileInfo::exists(folder); },
                10000));
        }
        EXPECT_EQ(finished(process), 1) << errors.toStdString();
        const QString why = replaced ? u"was replaced by a link"_s : u"was removed"_s;
        for (const QString &input : {u"figures/chart.eps"_s, u"figures/sub/map.EPS"_s}) {
            // Both files queued behind slow.eps must fail with code 146, and the reason must name
            // the run folder.
            const QString line = u"failed\t"_s + work.filePath(input) + u"\t146\t"_s;
            EXPECT_TRUE(output.contains(line) &&
                        output.section(line, 1).startsWith(u"The folder "_s + folder))
                << output.toStdString();
        }
        // The reason appears exactly twice, once for each of those two files.
        EXPECT_EQ(output.count(why), 2) << output.toStdString();
        EXPECT_EQ(QDir(work.filePath(u"decoy"_s))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_FALSE(QFileInfo::exists(out(u"chart.pdf"_s)));
        EXPECT_FALSE(QFileInfo::exists(out(u"map.pdf"_s)));
        // Nothing was made again in its place.
        EXPECT_EQ(runFolders(runtime).size(), replaced ? 2 : 0);
        // Cleanup lets the next case find exactly one run folder again. Removing a path that no
        // longer exists does nothing.
        QFile::remove(folder);
        QDir(folder + u".moved"_s).removeRecursively();
    }
}

} // namespace
