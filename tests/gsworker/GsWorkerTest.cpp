// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/BinaryEps.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Options every Ghostscript run and every worker job gets, so the two sides of a comparison differ
// only in what runs them.
const QStringList Always = {u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s, u"-dQUIET"_s};

// What a finished or stopped process left: whether it ended in time, its exit code, and all it
// wrote.
struct Ran
{
    bool finished = false;
    // -1 when the process did not exit normally, such as when it was killed after its limit.
    int status = -1;
    QByteArray out;
    QByteArray err;

    // The last line of stderr after trimming; empty stderr gives an empty string.
    QString lastErrorLine() const
    {
        const QList<QByteArray> lines = err.trimmed().split('\n');
        return QString::fromUtf8(lines.last());
    }
};

// Runs a program in a folder and waits up to limitMs.
Ran runIn(const QString &folder, const QString &program, const QStringList &arguments,
          int limitMs = 60000)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Ran ran;
    ran.finished = process.waitForFinished(limitMs);
    if (!ran.finished) {
        // A process still running at the limit is killed, and waited for again so its state and
        // output can be read.
        process.kill();
        process.waitForFinished();
    }
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

// Looks every few milliseconds until `condition` holds or `limitMs` passed.
bool waitFor(const std::function<bool()> &condition, int limitMs = 10000)
{
    // Polls every 5 ms, so a condition that holds at once costs no wait.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Children of a process, read from the /proc children file of its main thread, where ids are
// separated by spaces; empty when the file cannot be read.
QList<qint64> childrenOf(qint64 pid)
{
    QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                children.append(child.trimmed().toLongLong());
    return children;
}

// Gone, or a zombie about to be reaped by whoever adopted it.
bool isGone(qint64 pid)
{
    // Without a stat file, the process no longer exists.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state is the character two places after the last ')', since the command name in
    // parentheses may itself hold ')' or spaces; in "42 (sh) Z ..." it is the Z.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE only returns from this function; the test itself goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What a PDF tool prints about `pdf`.
QByteArray tool(const QString &program, const QStringList &arguments)
{
    // Runs in the test's current folder and keeps only standard output.
    return runIn(QDir::currentPath(), program, arguments).out;
}

// The fonts as pdffonts lists them (name, type, encoding, whether
// embedded, subset, mapped to Unicode), less their subset's tag and their
// object's number, in order of name: the order of a page's font dictionary
// means nothing, and Ghostscript's follows how many objects the
// interpreter made before the job.
QByteArray fontsOf(const QString &pdf)
{
    // Matches a six capital letter subset tag ending in '+' at the start of a line, and the two
    // numbers at the end of a line.
    static const QRegularExpression tag(u"^[A-Z]{6}\\+|\\s+\\d+\\s+\\d+\\s*$"_s);
    QStringList fonts;
    for (const QString &line : QString::fromUtf8(tool(u"pdffonts"_s, {pdf})).split(u'\n'))
        fonts += QString(line).remove(tag);
    // Sorted, so that the order in which the fonts were listed does not matter.
    fonts.sort();
    return fonts.join(u'\n').toUtf8();
}

QByteArray pageSizeOf(const QString &pdf)
{
    const QByteArray info = tool(u"pdfinfo"_s, {pdf});
    const qsizetype at = info.indexOf("Page size:");
    // The Page size line without its line end, or empty when pdfinfo printed none.
    return at < 0 ? QByteArray() : info.mid(at, info.indexOf('\n', at) - at);
}

// A worker of the test's own, on a socket in a private folder.
class Worker
{
public:
    bool start()
    {
        if (!m_folder.isValid())
            return false;
        // The socket lies in the worker's own temporary folder.
        socket = m_folder.filePath(u"gs.sock"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The worker's temporary files go to the same folder, where nothingOfOneJobReachesTheNext
        // can check that none of them are left.
        environment.insert(u"TMPDIR"_s, m_folder.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(GS_WORKER), {u"--socket"_s, socket});
        // Started only if the worker's first output, within 30 s, is exactly ready and a line end.
        return process.waitForReadyRead(30000) && process.readAllStandardOutput() == "ready\n";
    }

    // Hands the job to the worker from `folder`, as the script would.
    Ran run(const QString &folder, const QStringList &arguments, const QStringList &options = {},
            int limitMs = 60000) const
    {
        // Client arguments in order: the socket, the client's own options, Always, then the job's
        // arguments.
        return runIn(folder, QStringLiteral(GS_CLIENT),
                     QStringList{u"--socket"_s, socket} + options + Always + arguments, limitMs);
    }

    ~Worker()
    {
        // A worker that a test did not end itself is killed and waited for.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Its TMPDIR, where its socket lies too.
    QString folder() const { return m_folder.path(); }

    // Public, so tests can kill the worker or close its input.
    QProcess process;
    QString socket;

private:
    QTemporaryDir m_folder;
};

class GsWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests that need the work folder or the worker stop here when either fails.
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(worker.start()) << worker.process.readAllStandardError().constData();
    }

    QString path(const QString &name) const { return work.filePath(name); }
    // Real Ghostscript in the same folder as the worker's jobs, with the same Always options.
    Ran gs(const QStringList &arguments) const
    {
        return runIn(work.path(), u"gs"_s, Always + arguments);
    }
    // Starts, through `client`, a figure that never ends; once the worker's
    // job for it runs, `job` is its process. `starter`: a shell that starts
    // the client and waits for it, as the script does, instead of the
    // client itself.
    void startEndlessJob(QProcess &client, qint64 &job, bool starter = false)
    {
        // A figure that loops forever, so its job ends only when something stops it.
        writeFile(path(u"current.eps"_s), "%!PS\n{} loop\n");
        client.setWorkingDirectory(work.path());
        // A time limit of 600 s, far beyond the tests' waits, so only what the test does can end
        // the job.
        const QStringList arguments =
            QStringList{u"--socket"_s, worker.socket, u"--time-limit"_s, u"600"_s} + Always +
            QStringList{u"-sDEVICE=bbox"_s, u"current.eps"_s};
        // With a starter, sh runs the client in the background with the arguments after $0 and
        // waits for it, so the shell is the client's parent.
        if (starter)
            client.start(u"sh"_s, QStringList{u"-c"_s, u"\"$0\" \"$@\" & wait"_s,
                                              QStringLiteral(GS_CLIENT)} +
                                      arguments);
        else
            client.start(QStringLiteral(GS_CLIENT), arguments);
        // The job of an earlier client may linger as a zombie until the worker reaps it;
        // only a live child is this client's job.
        const auto liveJobs = [&] {
            QList<qint64> live = childrenOf(worker.process.processId());
            live.removeIf(isGone);
            return live;
        };
        // Exactly one live child: the job this client started.
        ASSERT_TRUE(waitFor([&] { return liveJobs().size() == 1; }));
        job = liveJobs().first();
    }

    QTemporaryDir work;
    Worker worker;
};

// A figure of the script's image pages: its box at 150 dpi, anti-aliased.
QStringList jpegFigure(const QString &input, const QString &output, int width, int height,
                       const QString &placement)
{
    // The page size is the box at 150 dpi plus one pixel each way: 300 by 100 points gives
    // 300*150/72+1 = 626 by 100*150/72+1 = 209 pixels, by integer division. BeginPage pops the
    // page count and runs the placement; the trailing showpage covers figures without one.
    return {u"-sDEVICE=jpeg"_s,
            u"-r150"_s,
            u"-dJPEGQ=90"_s,
            u"-dTextAlphaBits=4"_s,
            u"-dGraphicsAlphaBits=4"_s,
            u"-g%1x%2"_s.arg(width * 150 / 72 + 1).arg(height * 150 / 72 + 1),
            u"-dFIXEDMEDIA"_s,
            u"-dFirstPage=1"_s,
            u"-dLastPage=1"_s,
            u"-sOutputFile="_s + output,
            u"-c"_s,
            u"<< /BeginPage { pop %1 } bind >> setpagedevice"_s.arg(placement),
            u"-f"_s,
            input,
            u"-c"_s,
            u"showpage"_s};
}

TEST_F(GsWorkerTest, pagesEqualThoseOfGhostscriptWithTheSameArguments)
{
    const struct
    {
        const char *name;
        QByteArray eps;
        int width, height;
        // Translates by the negative of the box's lower left corner, as in -10 -20 translate for a
        // box from 10 20.
        QByteArray placement; // moves the figure's box to the page's corner
    } figures[] = {
        {"text in standard fonts, CR LF line ends",
         "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 10 20 310 120\r\n%%EndComments\r\n"
         "/Times-Roman findfont 24 scalefont setfont 20 80 moveto (Pressling warm) show\r\n"
         "/Helvetica-Bold findfont 18 scalefont setfont 20 40 moveto (second line) show\r\n"
         "showpage\r\n",
         300, 100, "-10 -20 translate"},
        {"colour line art and an image, no showpage, box at the end",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n"
         "0.2 0.4 0.8 setrgbcolor 0 0 200 150 rectfill 1 0 0 setrgbcolor 3 setlinewidth\n"
         "10 10 moveto 190 140 lineto stroke 0 1 0 0 setcmykcolor 100 75 40 0 360 arc fill\n"
         "gsave 20 20 translate 60 60 scale 4 4 8 [4 0 0 -4 0 4] "
         "{<00204060 80a0c0e0 ffe0c0a0 80604020>} image grestore\n"
         "%%Trailer\n%%BoundingBox: 0 0 200 150\n",
         200, 150, "0 0 translate"},
        {"two pages, the first asking for a page size of its own",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 80\n%%EndComments\n"
         "<< /PageSize [300 300] >> setpagedevice 0.5 setgray 0 0 120 80 rectfill\n"
         "/Courier findfont 12 scalefont setfont 5 5 moveto (page one) show showpage\n"
         "5 40 moveto (page two) show showpage\n",
         120, 80, "0 0 translate"},
        {"a PostScript file, not EPS, that restores every graphics state",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
         "gsave 0.8 0 0 setrgbcolor grestoreall 10 10 80 80 rectfill showpage\n",
         100, 100, "0 0 translate"},
        {"a DOS binary header before the PostScript",
         withBinaryHeader("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 5 5 105 55\n%%EndComments\n"
                          "0 0 1 setrgbcolor 5 5 100 50 rectfill showpage\n"),
         100, 50, "-5 -5 translate"},
        {"a font of its own encoding",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 160 60\n%%EndComments\n"
         "/Times-Roman findfont dup length dict begin "
         "{ 1 index /FID ne { def } { pop pop } ifelse } forall\n"
         "/Encoding 256 array 0 1 255 { 1 index exch /.notdef put } for "
         "dup 65 /eacute put dup 66 /germandbls put def\n"
         "currentdict end /Accented exch definefont pop\n"
         "/Accented findfont 30 scalefont setfont 10 20 moveto (ABAB) show showpage\n",
         160, 60, "0 0 translate"},
    };
    // NeverEmbed is emptied, so standard fonts are embedded too, in both PDFs alike.
    const QString pdfPlacement = u"<< /NeverEmbed [ ] >> setdistillerparams "
                                 "<< /BeginPage { pop %1 } bind >> setpagedevice"_s;
    for (const auto &figure : figures) {
        SCOPED_TRACE(figure.name);
        writeFile(path(u"figure.eps"_s), figure.eps);
        const QString placement = QString::fromLatin1(figure.placement);
        const struct
        {
            const char *name;
            QString extension;
            // OUT stands for the output file; replaceInStrings below swaps it for each side's own
            // file name.
            QStringList arguments; // OUT stands for the output file
        } modes[] = {
            {"image page of the figure", u"jpg"_s,
             jpegFigure(u"figure.eps"_s, u"OUT"_s, figure.width, figure.height, placement)},
            {"lossless page on the paper", u"png"_s,
             QStringList{u"-sDEVICE=png16m"_s, u"-r100"_s, u"-dDEVICEWIDTHPOINTS=595"_s,
                         u"-dDEVICEHEIGHTPOINTS=842"_s, u"-dFIXEDMEDIA"_s, u"-dFirstPage=1"_s,
                         u"-dLastPage=1"_s, u"-sOutputFile=OUT"_s, u"-c"_s,
                         u"<< /BeginPage { pop 100 200 translate 1.5 1.5 scale } bind >> "
                         "setpagedevice"_s,
                         u"-f"_s, u"figure.eps"_s, u"-c"_s, u"showpage"_s}},
            {"vector page of the figure", u"pdf"_s,
             QStringList{u"-sDEVICE=pdfwrite"_s,
                         u"-dAutoRotatePages=/None"_s,
                         u"-sColorConversionStrategy=LeaveColorUnchanged"_s,
                         u"-dEmbedAllFonts=true"_s,
                         u"-dSubsetFonts=true"_s,
                         u"-dAutoFilterColorImages=false"_s,
                         u"-dAutoFilterGrayImages=false"_s,
                         u"-dColorImageFilter=/FlateEncode"_s,
                         u"-dGrayImageFilter=/FlateEncode"_s,
                         u"-dDEVICEWIDTHPOINTS=%1"_s.arg(figure.width),
                         u"-dDEVICEHEIGHTPOINTS=%1"_s.arg(figure.height),
                         u"-dFIXEDMEDIA"_s,
                         u"-dFirstPage=1"_s,
                         u"-dLastPage=1"_s,
                         u"-sOutputFile=OUT"_s,
                         u"-c"_s,
                         pdfPlacement.arg(placement),
                         u"-f"_s,
                         u"figure.eps"_s,
                         u"-c"_s,
                         u"showpage"_s}},
            {"vector page cropped to the box, as ps2pdf -dEPSCrop", u"pdf"_s,
             QStringList{u"-sDEVICE=pdfwrite"_s, u"-dEPSCrop"_s, u"-sOutputFile=OUT"_s,
                         u"figure.eps"_s}},
            {"the ink's box", QString(),
             QStringList{u"-sDEVICE=bbox"_s, u"-dDEVICEWIDTHPOINTS=40000"_s,
                         u"-dDEVICEHEIGHTPOINTS=40000"_s, u"-dFIXEDMEDIA"_s, u"-dFirstPage=1"_s,
                         u"-dLastPage=1"_s, u"-c"_s,
                         u"<< /BeginPage { pop 20000 20000 translate } bind >> setpagedevice"_s,
                         u"-f"_s, u"figure.eps"_s, u"-c"_s, u"showpage"_s}},
        };
        for (const auto &mode : modes) {
            SCOPED_TRACE(mode.name);
            const QString fromWorker = u"worker."_s + mode.extension;
            const QString fromGs = u"gs."_s + mode.extension;
            QStringList workerArguments = mode.arguments, gsArguments = mode.arguments;
            // Only -sOutputFile=OUT contains =OUT, so no other argument changes; the box mode has
            // none.
            workerArguments.replaceInStrings(u"=OUT"_s, u"="_s + fromWorker);
            gsArguments.replaceInStrings(u"=OUT"_s, u"="_s + fromGs);
            const Ran ours = worker.run(work.path(), workerArguments);
            const Ran theirs = gs(gsArguments);
            ASSERT_EQ(ours.status, 0) << ours.err.constData();
            ASSERT_EQ(theirs.status, 0) << theirs.err.constData();
            // The box mode writes no file: Ghostscript prints the box on its output and error
            // streams, so both are compared together.
            if (mode.extension.isEmpty()) {
                EXPECT_EQ(ours.out + ours.err, theirs.out + theirs.err);
                EXPECT_TRUE((ours.out + ours.err).contains("%%HiResBoundingBox:"));
            } else if (mode.extension == u"pdf"_s) {
                // The readers every PDF of the tests goes through.
                const Ran readers = runIn(work.path(), u"sh"_s,
                                          {QStringLiteral(PDF_READERS_SCRIPT), path(fromWorker)});
                EXPECT_EQ(readers.status, 0) << readers.out.constData();
                // Same page size on both sides, and a size was found at all.
                EXPECT_EQ(pageSizeOf(path(fromWorker)), pageSizeOf(path(fromGs)));
                EXPECT_FALSE(pageSizeOf(path(fromWorker)).isEmpty());
                EXPECT_EQ(tool(u"pdftotext"_s, {path(fromWorker), u"-"_s}),
                          tool(u"pdftotext"_s, {path(fromGs), u"-"_s}));
                // Both PDFs rendered at 50 dpi give the same pixels.
                EXPECT_TRUE(tool(u"pdftoppm"_s, {u"-r"_s, u"50"_s, path(fromWorker)}) ==
                            tool(u"pdftoppm"_s, {u"-r"_s, u"50"_s, path(fromGs)}));
                // The worker loads the glyph names' Unicode table at its start,
                // so that TrueType text copies out right, as Ghostscript does
                // when it starts on pdfwrite: names are then numbered in
                // another order, and fonts come out with the same glyphs in
                // another order under another subset name.
                EXPECT_EQ(fontsOf(path(fromWorker)), fontsOf(path(fromGs)));
            } else {
                // Same pixels, written by the same encoder: the same bytes.
                EXPECT_FALSE(readFile(path(fromWorker)).isEmpty());
                // Compared as bytes; an image of either side that is empty does not pass, because
                // of the check above.
                EXPECT_TRUE(readFile(path(fromWorker)) == readFile(path(fromGs)));
            }
        }
    }
}

TEST_F(GsWorkerTest, nothingOfOneJobReachesTheNext)
{
    // Draws green unless an earlier job left its mark, in Helvetica unless
    // an earlier job replaced it, and prints with the real showpage.
    writeFile(path(u"marked.eps"_s),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"
              "globaldict /PresslingMark known userdict /PresslingMark known or\n"
              "{ 1 0 0 } { 0 0.6 0 } ifelse setrgbcolor 0 0 200 100 rectfill\n"
              "1 setgray /Helvetica findfont 30 scalefont setfont 10 40 moveto (Warm page) show\n"
              "showpage\n");
    // Tries to leave its job with startjob, redefines showpage, sets the mark in user and global
    // dictionaries, puts Courier in place of Helvetica in global memory and changes the page
    // device, all of which the next job must not see.
    writeFile(path(u"meddler.eps"_s),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"
              "{ true 0 startjob pop } stopped pop\n"
              "userdict /showpage {} put userdict /PresslingMark true put\n"
              "currentglobal true setglobal globaldict /PresslingMark true put\n"
              "/Helvetica /Courier findfont definefont pop setglobal\n"
              "<< /PageSize [50 50] /BeginPage { pop 30 30 translate } >> setpagedevice\n"
              "0 0 1 setrgbcolor 0 0 200 100 rectfill showpage\n");
    const auto page = [&](const QString &input, const QString &output) {
        return jpegFigure(input, output, 200, 100, u"0 0 translate"_s);
    };
    // Order matters: the marked figure before the meddler, the meddler, then the marked figure
    // again.
    ASSERT_EQ(worker.run(work.path(), page(u"marked.eps"_s, u"before.jpg"_s)).status, 0);
    ASSERT_EQ(worker.run(work.path(), page(u"meddler.eps"_s, u"meddler.jpg"_s)).status, 0);
    ASSERT_EQ(worker.run(work.path(), page(u"marked.eps"_s, u"after.jpg"_s)).status, 0);
    ASSERT_EQ(gs(page(u"marked.eps"_s, u"gs.jpg"_s)).status, 0);
    EXPECT_FALSE(readFile(path(u"after.jpg"_s)).isEmpty());
    // The page after the meddler matches the page before it and the page of plain Ghostscript.
    EXPECT_TRUE(readFile(path(u"after.jpg"_s)) == readFile(path(u"before.jpg"_s)));
    EXPECT_TRUE(readFile(path(u"after.jpg"_s)) == readFile(path(u"gs.jpg"_s)));

    // Nor its temporary files, not even those of a job stopped at its limit.
    writeFile(path(u"hoarder.eps"_s), "%!PS\n(kept) (w) .tempfile (secret) writestring pop\n"
                                      "{} loop\n");
    // The job makes a temporary file and loops; at the 0.5 s limit the client exits with 124.
    EXPECT_EQ(worker
                  .run(work.path(), page(u"hoarder.eps"_s, u"hoarder.jpg"_s),
                       {u"--time-limit"_s, u"0.5"_s})
                  .status,
              124);
    // Only the socket is left in the worker's temporary folder, so the stopped job's temporary
    // file was removed.
    EXPECT_EQ(
        QDir(worker.folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        QStringList{u"gs.sock"_s});
}

TEST_F(GsWorkerTest, hostileFilesAreRefusedOrStoppedAndTheWorkerStays)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(u"victim"_s), "keep me");
    const QByteArray victim = QFile::encodeName(outside.filePath(u"victim"_s));
    const QByteArray intruder = QFile::encodeName(outside.filePath(u"intruder"_s));
    // How the last error line begins when Ghostscript refuses a file operation.
    const QString refused = u"pressling-gs-worker: Ghostscript error /"_s;
    const struct
    {
        QByteArray program;
        QStringList options;
        int status;
        // Writing, deleting, renaming and reading files outside the work folder, a relative path
        // out of it and a pipe all end with status 1 and Ghostscript's error; an endless loop ends
        // at its time limit with 124; growing memory ends at its memory limit with 1.
        QString reason; // how the last error line begins
    } cases[] = {
        {"(" + intruder + ") (w) file dup (got in) writestring closefile\n", {}, 1, refused},
        {"(" + victim + ") deletefile\n", {}, 1, refused},
        {"(" + victim + ") (" + intruder + ") renamefile\n", {}, 1, refused},
        {"(../escaped) (w) file closefile\n", {}, 1, refused},
        {"(" + victim + ") (r) file 100 string readstring pop 10 10 moveto show\n", {}, 1, refused},
        {"(%pipe%touch " + intruder + ") (r) file closefile\n", {}, 1, refused},
        {"{} loop\n",
         {u"--time-limit"_s, u"0.5"_s},
         124,
         u"pressling-gs-worker: time limit of 0.5 s reached"_s},
        {"/hoard 0 def { /hoard [ hoard 10000000 string ] def } loop\n",
         {u"--memory-kb"_s, u"300000"_s},
         1,
         u"pressling-gs-worker: memory limit reached"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.constData());
        // Each program is wrapped in an EPS header and a showpage.
        writeFile(path(u"current.eps"_s), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                          "%%EndComments\n" +
                                              c.program + "showpage\n");
        const Ran ran = worker.run(
            work.path(), jpegFigure(u"current.eps"_s, u"page.jpg"_s, 100, 100, u""_s), c.options);
        EXPECT_EQ(ran.status, c.status) << ran.err.constData();
        EXPECT_TRUE(ran.lastErrorLine().startsWith(c.reason)) << ran.lastErrorLine().toStdString();
        // Whatever the case, the file outside is unchanged, and neither the intruder file nor
        // ../escaped was made.
        EXPECT_EQ(readFile(outside.filePath(u"victim"_s)), "keep me");
        EXPECT_FALSE(QFile::exists(outside.filePath(u"intruder"_s)));
        EXPECT_FALSE(QFile::exists(QDir(work.path()).filePath(u"../escaped"_s)));
    }
    // After all those cases, a plain figure still renders and the worker still runs.
    writeFile(path(u"current.eps"_s),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 50 50 rectfill\n");
    EXPECT_EQ(worker.run(work.path(), jpegFigure(u"current.eps"_s, u"page.jpg"_s, 100, 100, u""_s))
                  .status,
              0);
    EXPECT_EQ(worker.process.state(), QProcess::Running);
}

TEST_F(GsWorkerTest, argumentsThatWouldWeakenTheSandboxAreRefused)
{
    QTemporaryDir outside;
    const QString intruder = outside.filePath(u"intruder"_s);
    writeFile(path(u"current.eps"_s), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n");
    writeFile(path(u"other.eps"_s), "%!PS\n");
    // A link in the work folder that points at the intruder path outside it.
    QFile::link(intruder, path(u"linked.png"_s));
    const QStringList page = {u"-sDEVICE=png16m"_s, u"-r72"_s};
    // Each case adds arguments the worker refuses before it runs any job: switches that turn off
    // or delay SAFER, wider file access, extra search paths, another device, a pipe, a wildcard or
    // a linked output, a second input, standard input, and a switch hidden after -c.
    const QStringList cases[] = {
        {u"-dNOSAFER"_s},
        {u"-dDELAYSAFER"_s},
        {u"--permit-file-all=/"_s},
        {u"-I/etc"_s},
        {u"-sFONTPATH=/"_s},
        {u"-sGenericResourceDir=/tmp/"_s},
        {u"-sDEVICE=x11"_s},
        {u"-sOutputFile=%pipe%touch "_s + intruder},
        {u"-sOutputFile=*.png"_s},
        {u"-sOutputFile=linked.png"_s},
        {u"-sOutputFile=out.png"_s, u"other.eps"_s},
        {u"-sOutputFile=out.png"_s, u"-"_s},
        {u"-sOutputFile=out.png"_s, u"-c"_s, u"0"_s, u"-dNOSAFER"_s},
    };
    for (const QStringList &extra : cases) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        const Ran ran = worker.run(work.path(), page + extra + QStringList{u"current.eps"_s});
        // 125 is the exit status of every refused argument list.
        EXPECT_EQ(ran.status, 125);
        EXPECT_TRUE(ran.lastErrorLine().startsWith(u"pressling-gs-worker: "_s))
            << ran.err.constData();
        EXPECT_FALSE(QFile::exists(intruder));
        // out.png is never written, so no job ran.
        EXPECT_FALSE(QFile::exists(path(u"out.png"_s)));
    }
}

TEST_F(GsWorkerTest, aClientThatLeavesEndsItsJobAtOnce)
{
    // Once with the client killed itself, once with the shell that started it killed outright.
    for (const bool starter : {false, true}) {
        SCOPED_TRACE(starter ? "the client's starter killed outright" : "the client killed");
        QProcess client;
        qint64 job = 0;
        ASSERT_NO_FATAL_FAILURE(startEndlessJob(client, job, starter));
        // The processes the killed process started: in the starter case, the client under the
        // shell.
        const QList<qint64> started = childrenOf(client.processId());
        client.kill();
        client.waitForFinished();
        // The client dies with whoever started it.
        for (const qint64 pid : started)
            EXPECT_TRUE(waitFor([&] { return isGone(pid); }));
        // The job ends too, while the worker keeps running.
        EXPECT_TRUE(waitFor([&] { return isGone(job); }));
        EXPECT_EQ(worker.process.state(), QProcess::Running);
    }
}

TEST_F(GsWorkerTest, aKilledWorkerFailsItsClientsAtOnceWithAReason)
{
    QProcess client;
    qint64 job = 0;
    ASSERT_NO_FATAL_FAILURE(startEndlessJob(client, job));
    // The worker dies while the job of its client runs.
    worker.process.kill();

    // Bounded well below the job's own limit: the client does not wait for it.
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.exitCode(), 125);
    EXPECT_TRUE(client.readAllStandardError().endsWith(
        "pressling-gs-worker: the worker ended before the job did\n"));
    EXPECT_TRUE(waitFor([&] { return isGone(job); }));

    // A later client finds no worker and fails with 125.
    const Ran next = worker.run(work.path(), {u"-sDEVICE=bbox"_s, u"current.eps"_s}, {}, 10000);
    EXPECT_EQ(next.status, 125);
    EXPECT_TRUE(next.lastErrorLine().startsWith(u"pressling-gs-worker: cannot reach the worker"_s))
        << next.err.constData();
}

TEST_F(GsWorkerTest, theWorkerEndsWithItsOwnersPipeAndTakesItsSocket)
{
    // Closing the worker's input is what ends it: it exits with 0 and removes its socket.
    worker.process.closeWriteChannel();
    ASSERT_TRUE(worker.process.waitForFinished(10000));
    EXPECT_EQ(worker.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(worker.socket));
}

} // namespace

TEST_F(GsWorkerTest, onlyThePostScriptShippedBesideTheWorkerRunsBeforeTheFigure)
{
    // The place.ps file shipped in the ps folder beside the worker.
    const QString shipped = QFileInfo(QStringLiteral(GS_WORKER)).absolutePath() + u"/ps/place.ps"_s;
    writeFile(path(u"current.eps"_s), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                                      "0 0 10 10 rectfill\n");
    // A copy with the same bytes, but in the work folder.
    QFile::copy(shipped, path(u"place.ps"_s));
    const auto job = [&](const QString &placement) {
        // The given placement file runs first, then its procedure with fixed arguments, then the
        // figure.
        return worker.run(work.path(), {u"-sDEVICE=png16m"_s, u"-r72"_s, u"-sOutputFile=out.png"_s,
                                        u"-f"_s, placement, u"-c"_s,
                                        u"0 0 10 10 10 10 true true true pressling_placement"_s,
                                        u"-f"_s, u"current.eps"_s});
    };
    const Ran ran = job(shipped);
    EXPECT_EQ(ran.status, 0) << ran.err.constData();
    EXPECT_TRUE(QFile::exists(path(u"out.png"_s)));
    QFile::remove(path(u"out.png"_s));
    // The copy is refused with 125 and no page is written, so only the shipped path is allowed to
    // run before the figure.
    EXPECT_EQ(job(path(u"place.ps"_s)).status, 125);
    EXPECT_FALSE(QFile::exists(path(u"out.png"_s)));
}
