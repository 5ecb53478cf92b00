// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/EpsHeader.h"
#include "convert/ScriptSettings.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "platform/ChildProcess.h"
#include "support/BinaryEps.h"
#include "support/PdfFacts.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Draws the box in black, the way a figure fills its own bounding box.
QByteArray figure(const QByteArray &box, const QByteArray &extra = {})
{
    // Splits the box into its four numbers and fills from the lower left corner by width and
    // height: "-100 -50 100 50" gives "-100 -50 200 100 rectfill". The extra PostScript runs after
    // the fill and before showpage.
    const QList<QByteArray> n = box.split(' ');
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + box + "\n%%EndComments\n0 setgray " + n[0] +
           ' ' + n[1] + ' ' + QByteArray::number(n[2].toDouble() - n[0].toDouble()) + ' ' +
           QByteArray::number(n[3].toDouble() - n[1].toDouble()) + " rectfill\n" + extra +
           "showpage\n%%EOF\n";
}

// Every file under `folder`, with its size and time of change, so a run that
// wrote or removed anything there shows.
QStringList snapshot(const QString &folder)
{
    // Each entry is "path size milliseconds". Entries are sorted, so the order the iterator walks
    // in cannot make two equal folders differ, and hidden and system entries count too.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(u"%1 %2 %3"_s.arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    entries.sort();
    return entries;
}

// What a command-line tool prints on its standard output.
QString toolOutput(const QString &program, const QStringList &arguments)
{
    // A tool that runs longer than a minute gives empty output, so any match the caller makes on
    // it fails.
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Zero pages and an empty size stand for pdfinfo output that could not be read.
struct PdfPage
{
    int count = 0; // pages in the file
    QSizeF size;   // of the first page's media box, in points
};

PdfPage pdfPage(const QString &path)
{
    // With -box, pdfinfo prints a MediaBox line of four numbers, lower left then upper right; the
    // first such line is the first page's.
    const QString info = toolOutput(u"pdfinfo"_s, {u"-box"_s, path});
    const auto pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    const auto box =
        QRegularExpression(u"MediaBox:\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)"_s).match(info);
    if (!pages.hasMatch() || !box.hasMatch())
        return {};
    // Width and height are the differences of the corners: "0 0 117.5 62.75" gives 117.5 by 62.75
    // points.
    return {pages.captured(1).toInt(),
            {box.captured(3).toDouble() - box.captured(1).toDouble(),
             box.captured(4).toDouble() - box.captured(2).toDouble()}};
}

// What the script can be asked to make, and the file it makes.
struct Format
{
    QByteArray name;
    QString file;
    QString compression, vectorPages; // the printer's options that ask for it
};
// The formats differ only in the printer options written to the key. JPEG compression gives
// current.jpg, lossless gives current.png, and vector pages give current.pdf.
const Format Jpeg{"jpeg", u"current.jpg"_s, u"jpeg"_s, u"0"_s};
const Format Png{"png", u"current.png"_s, u"lossless"_s, u"0"_s};
const Format Pdf{"pdf", u"current.pdf"_s, u"jpeg"_s, u"1"_s};
// The lossless page of a figure in CMYK.
const QString Pam = u"current.pam"_s;

struct Outcome
{
    // Stays -1 until the child's exit is known.
    int status = -1;
    QString errorLine;
    QImage image;          // a JPEG or PNG page
    QByteArray imageBytes; // as the script wrote it
    QString pdf;           // a copy of a PDF page, kept for the test to read
    QStringList pages;     // current.jpg, current.png, current.pdf left
    QByteArray note;       // current.job, left beside a page; null when none
    bool stagedLeft = false;
    QStringList otherFiles; // anything else left in the staging folder
};

// The real script, as built beside the program, run the way the program runs
// it: no arguments, the staging folder as its working folder, and the
// environment the program hands it, made from a printer key of the test's
// own and the staged file. Everything outside the staging folder that it
// could write to (home, temporary folder, settings and caches) is watched.
class Eps2JpgScriptTest : public ::testing::Test
{
protected:
    // HOME and TMPDIR move into the watched outside folder, so anything the script or Ghostscript
    // writes there shows. PAPERSIZE is cleared so only the handed page points decide the paper.
    // The page defaults to A4 in points.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid() && outside.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(u"stage"_s));
        const QString built = builtStageDir();
        script = built + u"/ps/eps2jpg.sh"_s;
        // The script is the built one, so a missing build stops the test here rather than at the
        // first run.
        ASSERT_TRUE(QFileInfo(script).isExecutable()) << "not built: " << script.toStdString();
        // The victim file is what the sandbox cases try to read, change or remove.
        ASSERT_TRUE(writeFile(outside.filePath(u"victim"_s), "keep me"));
        ASSERT_TRUE(QDir(outside.path()).mkpath(u"tmp"_s));
        // Saved in the order HOME, TMPDIR, PAPERSIZE, the order TearDown reads them in.
        saved = {qgetenv("HOME"), qgetenv("TMPDIR"), qgetenv("PAPERSIZE")};
        qputenv("HOME", QFile::encodeName(outside.path()));
        qputenv("TMPDIR", QFile::encodeName(outside.filePath(u"tmp"_s)));
        qunsetenv("PAPERSIZE");
        usePage("595 842");
    }

    void TearDown() override
    {
        // A SetUp that stopped before saving leaves the list empty, and then the environment was
        // never changed.
        if (saved.size() != 3)
            return;
        qputenv("HOME", saved[0]);
        qputenv("TMPDIR", saved[1]);
        // An unset and an empty PAPERSIZE read alike here, so both end unset.
        if (saved[2].isEmpty())
            qunsetenv("PAPERSIZE");
        else
            qputenv("PAPERSIZE", saved[2]);
        // Limits that single tests set are cleared, so they cannot reach the next test.
        for (const char *name : {"EPS2JPG_TIMEOUT", "EPS2JPG_MEMORY_KB"})
            qunsetenv(name);
    }

    // The printer's page in points, as Pressling hands it over; null: not set.
    void usePage(const QByteArray &points) { paper = points; }

    // One of the printer's options, as its preferences store it; null: not set.
    // See PaintingWay below.
    void paintOneWay(int way);

    void useOption(const QString &name, const QString &value)
    {
        // The map keeps its entries across runs, so an option set once holds for every later run
        // of the test until it is set again.
        options.insert(name, value.isNull() ? QString() : value);
    }

    // What the program hands the script for the staged file and the format.
    ChildEnvironment environment(const Format &format)
    {
        // The key lives in a file under root and is written on each call. It gets every option in
        // the map, and the two that pick the format are set first.
        IniRegistryStore key(root.filePath(u"key"_s));
        EXPECT_EQ(key.createKey(PdfWriterKey::KeyPath), QString());
        useOption(PdfWriterKey::Compression, format.compression);
        useOption(PdfWriterKey::VectorPages, format.vectorPages);
        for (auto option = options.cbegin(); option != options.cend(); ++option)
            EXPECT_EQ(key.writeValue(PdfWriterKey::KeyPath, option.key(), option.value()),
                      QString());
        // The environment is made by the program's own settings code, from the key and from the
        // header read out of the staged current.eps. So the file must be staged before this is
        // called.
        ChildEnvironment handed = ScriptSettings::from(PrinterPreferences::read(key))
                                      .environment(EpsHeader::read(staged(u"current.eps"_s)));
        // A null page is handed as an empty value, so the variable is always present, just
        // unusable when the page is unset.
        handed.append({"EPS2JPG_PAGE_POINTS", paper.isNull() ? QByteArray("") : paper});
        return handed;
    }

    QStringList watched() const
    {
        // The outside folder holds HOME and TMPDIR; the two XDG folders are watched as the
        // environment names them.
        return snapshot(outside.path()) + snapshot(qEnvironmentVariable("XDG_CONFIG_HOME")) +
               snapshot(qEnvironmentVariable("XDG_CACHE_HOME"));
    }

    // Stages the figure, seeds stale pages, builds the environment and takes a snapshot. It then
    // runs the script in the staging folder, records what it left, and empties the folder but for
    // current.eps before checking the snapshot again.
    Outcome run(const QByteArray &eps, const Format &format = Jpeg, bool stageInput = true)
    {
        if (stageInput) {
            EXPECT_TRUE(writeFile(staged(u"current.eps"_s), eps));
        }
        // Pages of every kind from an earlier run stand in the folder, so a
        // run that leaves a stale one behind shows.
        for (const Format &stale : {Jpeg, Png, Pdf})
            EXPECT_TRUE(writeFile(staged(stale.file), "stale"));
        // Built after staging, since the header is read from current.eps.
        const ChildEnvironment handed = environment(format);
        const QStringList before = watched();

        Outcome outcome;
        ChildProcess child;
        ChildProcess::Launch launch;
        launch.program = script;
        launch.folder = root.filePath(u"stage"_s);
        launch.environment = handed;
        child.start(launch);
        // The script's exit status, 0 on success.
        outcome.status = finish(child.waitForExit());
        outcome.errorLine = child.lastErrorLine();
        outcome.stagedLeft = QFile::exists(staged(u"current.eps"_s));
        const QString page = staged(format.file);
        // The PDF is copied out of the staging folder, because that folder is emptied below.
        if (QFile::exists(page) && format.name == "pdf") {
            outcome.pdf = root.filePath(u"page.pdf"_s);
            QFile::remove(outcome.pdf);
            EXPECT_TRUE(QFile::copy(page, outcome.pdf));
        } else if (QFile::exists(page)) {
            outcome.imageBytes = readFile(page);
            outcome.image = QImage::fromData(outcome.imageBytes);
        } else if (format.name == "png" && QFile::exists(staged(Pam))) {
            outcome.imageBytes = readFile(staged(Pam));
        }
        const QDir folder(root.filePath(u"stage"_s));
        // Each entry is sorted into pages, the job note or leftovers, then removed. The next run
        // starts from an empty folder, but for a current.eps the script left behind.
        for (const QString &name :
             folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name == Jpeg.file || name == Png.file || name == Pdf.file)
                outcome.pages.append(name);
            else if (name == Pam)
                outcome.pages.append(name);
            else if (name == u"current.job"_s)
                outcome.note = readFile(folder.filePath(name));
            else
                outcome.otherFiles.append(name);
            if (name != u"current.eps"_s)
                QFile::remove(folder.filePath(name));
        }
        // Any file added, removed, resized or touched outside shows as a difference.
        EXPECT_EQ(watched(), before) << "the script wrote outside its folder";
        return outcome;
    }

    // The contract, held whatever the input: current.eps is gone, nothing
    // else is left, and there is a page, of the kind asked for, exactly when
    // the script succeeded.
    static void expectContract(const Outcome &outcome, const Format &format = Jpeg)
    {
        EXPECT_FALSE(outcome.stagedLeft) << "current.eps left behind";
        EXPECT_EQ(outcome.otherFiles, QStringList()) << "left in the staging folder";
        // current.job must be there exactly when the exit status is 0.
        EXPECT_EQ(outcome.note.isNull(), outcome.status != 0) << "current.job with the page";
        // A lossless run of a CMYK figure leaves a PAM instead of a PNG, told apart by the P7 line
        // that opens a PAM header.
        if (outcome.status == 0 && outcome.pages == QStringList{Pam} && format.name == "png") {
            EXPECT_TRUE(outcome.imageBytes.startsWith("P7\n")) << "not a PAM page";
        } else if (outcome.status == 0) {
            EXPECT_EQ(outcome.pages, QStringList{format.file});
            if (format.name == "pdf") {
                // A PDF page must have one page and draw no complaint from the PDF readers; an
                // image page must decode.
                EXPECT_EQ(pdfPage(outcome.pdf).count, 1) << "not a one-page PDF";
                EXPECT_EQ(PdfFacts::whatReadersSay(outcome.pdf), QString());
            } else {
                EXPECT_FALSE(outcome.image.isNull()) << "the page is not an image";
            }
        } else {
            EXPECT_EQ(outcome.pages, QStringList()) << "a page left by a failed run";
            // Any failure leaves no page and a last error line that starts with the script's name.
            EXPECT_TRUE(outcome.errorLine.startsWith(u"eps2jpg: "_s))
                << "a failure says why: " << outcome.errorLine.toStdString();
        }
    }

    QString staged(const QString &name) const { return root.filePath(u"stage/"_s + name); }

    // The staging folder is root/stage, so "../x" from the script stays in
    // a folder of the test's own.
    QTemporaryDir root;
    // Outside the staging tree: the victim file, HOME and TMPDIR, compared before and after each
    // run.
    QTemporaryDir outside;
    QString script;
    QList<QByteArray> saved;
    // Null hands the page variable over empty.
    QByteArray paper;
    QMap<QString, QString> options;
};

// Processes working in `folder`, of the program `name` when it is given
// (Ghostscript, a watchdog's shell, its sleep: all inherit the folder).
QList<qint64> processesIn(const QString &folder, const QByteArray &name = {})
{
    QList<qint64> found;
    // Compared with the canonical path, since the cwd link in /proc names the resolved folder.
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        // Only numeric entries of /proc are processes; the others give 0 and are skipped.
        if (pid.toLongLong() <= 0)
            continue;
        const QString proc = u"/proc/"_s + pid;
        // comm holds the program's short name, and cwd links to its working folder; both must
        // match when a name is given.
        if ((name.isNull() || readFile(proc + u"/comm"_s).trimmed() == name) &&
            QFileInfo(proc + u"/cwd"_s).symLinkTarget() == wanted)
            found.append(pid.toLongLong());
    }
    return found;
}

QList<qint64> ghostscriptsIn(const QString &folder)
{
    return processesIn(folder, "gs");
}

// The rectangle the black ink covers, in points from the page's top left.
QRectF inkInPoints(const QImage &image, double dpi = 300)
{
    // A pixel counts as ink when its grey is under 128. The bounds of all such pixels are turned
    // into points at dpi/72 pixels a point, so at 300 dpi a 200-point edge covers about 833
    // pixels.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int left = gray.width(), top = gray.height(), right = -1, bottom = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (line[x] >= 128)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // No ink at all gives an empty rectangle.
    if (right < 0)
        return {};
    const double perPoint = dpi / 72.0;
    // right and bottom are the last ink pixels themselves, hence the +1 in width and height.
    return {left / perPoint, top / perPoint, (right - left + 1) / perPoint,
            (bottom - top + 1) / perPoint};
}

void expectNear(const QRectF &actual, const QRectF &expected)
{
    const double tolerance = 1.0; // points: rounding and anti-aliased edges
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

TEST_F(Eps2JpgScriptTest, figuresAreDrawnWholeUndistortedAndCentredOnThePrintersPaper)
{
    // The ink lands centred: x is (page width − figure width)/2 and y is measured likewise from
    // the top. Portrait on A4 gives (595−200)/2 = 197.5 and (842−400)/2 = 221. A figure too wide
    // is scaled by 595/1190 = 0.5 to 595 by 421, so y = (842−421)/2 = 210.5. A figure too tall is
    // scaled by 842/2000 = 0.421 to 126.3 wide, so x = (595−126.3)/2 = 234.35.
    const struct
    {
        const char *what;
        QByteArray paper;
        QByteArray eps;
        QSizeF page;
        // Old Mac line ends: the 130 by 80 box sits at x = (419.53−130)/2 = 144.765 and its top at
        // (595.28−80)/2 = 257.64. The ink, 10 points in and 20 below the box's top, lands at
        // 154.77 and 277.64.
        QRectF ink; // where the figure lands, in points from the top left
    } cases[] = {
        {"portrait", "595 842", figure("0 0 200 400"), {595, 842}, {197.5, 221, 200, 400}},
        {"landscape", "612 792", figure("0 0 400 200"), {612, 792}, {106, 296, 400, 200}},
        {"negative origin",
         "595 842",
         figure("-100 -50 100 50"),
         {595, 842},
         {197.5, 371, 200, 100}},
        {"wider than the page",
         "595 842",
         figure("0 0 1190 842"),
         {595, 842},
         {0, 210.5, 595, 421}},
        {"taller than the page",
         "595 842",
         figure("0 0 300 2000"),
         {595, 842},
         {234.35, 0, 126.3, 842}},
        {"binary preview header",
         "595 842",
         withBinaryHeader(figure("0 0 300 150")),
         {595, 842},
         {147.5, 346, 300, 150}},
        {"a leading Ctrl-D, as some printer drivers write",
         "595 842",
         "\x04" + figure("0 0 200 400"),
         {595, 842},
         {197.5, 221, 200, 400}},
        {"box at the end",
         "595 842",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n"
         "0 0 300 100 rectfill\nshowpage\n%%Trailer\n%%BoundingBox: 0 0 300 100\n%%EOF\n",
         {595, 842},
         {147.5, 371, 300, 100}},
        {"no box: the box the ink covers, left of and below the origin too",
         "595 842",
         "%!PS-Adobe-3.0\n-60 -20 100 50 rectfill\n",
         {595, 842},
         {247.5, 396, 100, 50}},
        // The box is wider than the ink, so a box that is not read (and so
        // measured instead) shows.
        {"old Mac line ends",
         "419.53 595.28",
         "%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 0 0 130 80\r%%EndComments\r"
         "10 10 100 50 rectfill\r",
         {419.53, 595.28},
         {154.77, 277.64, 100, 50}},
        {"DOS line ends, no EPSF, no showpage",
         "595 842",
         "%!PS-Adobe-3.0\r\n%%BoundingBox: 0 0 130 80\r\n%%EndComments\r\n"
         "10 10 100 50 rectfill\r\n",
         {595, 842},
         {242.5, 401, 100, 50}},
        {"a page device of its own",
         "595 842",
         figure("0 0 200 100", "<< /PageSize [200 100] >> setpagedevice 0 0 200 100 rectfill\n"),
         {595, 842},
         {197.5, 371, 200, 100}},
    };
    // Each case runs on its own paper through the full contract before its page is measured.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        usePage(c.paper);
        const Outcome outcome = run(c.eps);
        expectContract(outcome);
        ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
        // The image has the paper's proportions, so stretching it over the
        // printer's page distorts nothing.
        EXPECT_NEAR(double(outcome.image.width()) / outcome.image.height(),
                    c.page.width() / c.page.height(), 0.001);
        // At 300 dpi, A4's 595 points are 595×300/72 ≈ 2479 pixels wide.
        EXPECT_NEAR(outcome.image.width(), c.page.width() * 300 / 72, 1.0) << "300 dpi";
        expectNear(inkInPoints(outcome.image), c.ink);
    }
}

TEST_F(Eps2JpgScriptTest, withoutAPrinterPaperTheSystemsDefaultIsUsed)
{
    // Pressling owns the paper rule: whatever libpaper would say, a page
    // size that is missing or unusable means A4.
    qputenv("PAPERSIZE", "letter");
    // Unset, a paper name, a zero width and three numbers are each unusable, and each gives A4
    // even with PAPERSIZE set to letter.
    for (const QByteArray &points :
         {QByteArray(), QByteArray("letter"), QByteArray("0 792"), QByteArray("612 792 10")}) {
        SCOPED_TRACE(points.isNull() ? "unset" : points.constData());
        usePage(points);
        const Outcome outcome = run(figure("0 0 100 100"));
        expectContract(outcome);
        ASSERT_EQ(outcome.status, 0);
        // 595/842 is A4's width over its height.
        EXPECT_NEAR(double(outcome.image.width()) / outcome.image.height(), 595.0 / 842.0, 0.001);
    }
}

TEST_F(Eps2JpgScriptTest, onlyTheFirstPageIsKept)
{
    // The second page paints the whole A4 page red; were it kept, the corner would be red.
    const QByteArray eps =
        figure("0 0 200 200", "showpage\n1 0 0 setrgbcolor 0 0 595 842 rectfill\n");
    const Outcome outcome = run(eps);
    expectContract(outcome);
    ASSERT_EQ(outcome.status, 0);
    // The first page's 200-point square is centred at (595−200)/2 = 197.5 and (842−200)/2 = 321.
    expectNear(inkInPoints(outcome.image), {197.5, 321, 200, 200});
    // Each JPEG image starts with these bytes, so one occurrence means one image.
    EXPECT_EQ(outcome.imageBytes.count("\xFF\xD8\xFF"), 1) << "one JPEG, not one per page";
    const QColor corner = outcome.image.pixelColor(5, 5);
    // Near white: the three channels together above 700 of a possible 765.
    EXPECT_GT(corner.red() + corner.green() + corner.blue(), 700) << "the second page shows";

    const Outcome vector = run(eps, Pdf);
    expectContract(vector, Pdf); // one page
    EXPECT_EQ(vector.status, 0);
}

TEST_F(Eps2JpgScriptTest, inputsThatYieldNoImageFailCleanly)
{
    const struct
    {
        const char *what;
        QByteArray eps;
        QString reason; // the last line of the error output
    } cases[] = {
        {"plain text", "hello world, this is not PostScript\n", u"not a PostScript file"_s},
        {"binary noise", QByteArray(2000, '\x9C'), u"not a PostScript file"_s},
        {"empty", QByteArray(), u"not a PostScript file"_s},
        {"a PostScript error", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchop\n",
         u"Ghostscript error /undefined in nosuchop"_s},
        {"a damaged binary header", QByteArray("\xC5\xD0\xD3\xC6\x1E\0\0\0\xFF\xFF\xFF\x0F", 12),
         u"the file is cut short"_s},
        {"an early quit", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nquit\n",
         u"Ghostscript made no page"_s},
        {"no box and no ink", "%!PS-Adobe-3.0\n1 setgray\nshowpage\n", u"draws nothing"_s},
        // Ghostscript prints the name as it is; the text tools must not take
        // the log for binary, nor pass the bytes on.
        {"a NUL in the error line",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n(x\\000y) cvn cvx exec\n",
         u"Ghostscript error /undefined in x?y"_s},
        {"an escape and a carriage return in the error line",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n(x\\033[2J\\ry) cvn cvx exec\n",
         u"Ghostscript error /undefined in x?[2J?y"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(c.eps);
        expectContract(outcome);
        EXPECT_NE(outcome.status, 0);
        // Control bytes in Ghostscript's message reach the line as "?", as the last two cases
        // show.
        EXPECT_EQ(outcome.errorLine, u"eps2jpg: "_s + c.reason);
    }
}

TEST_F(Eps2JpgScriptTest, withNothingStagedTheScriptFailsAndLeavesNothing)
{
    const Outcome outcome = run(QByteArray(), Jpeg, false);
    expectContract(outcome);
    EXPECT_NE(outcome.status, 0);
}

TEST_F(Eps2JpgScriptTest, aFigureThatNeverEndsIsStoppedAtTheTimeLimit)
{
    // A two-second limit against a figure that loops forever, for both a raster and a vector page.
    qputenv("EPS2JPG_TIMEOUT", "2");
    for (const Format &format : {Jpeg, Pdf}) {
        SCOPED_TRACE(format.name.constData());
        const Outcome outcome =
            run("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n", format);
        expectContract(outcome, format);
        EXPECT_NE(outcome.status, 0);
        // The reason names the limit in the seconds it was set to.
        EXPECT_EQ(outcome.errorLine, u"eps2jpg: time limit of 2 s reached"_s);
    }
}

TEST_F(Eps2JpgScriptTest, aFigureCannotTouchFilesOutsideItsFolder)
{
    // Paths outside the staging tree: the victim must stay unchanged, and the intruder must never
    // appear.
    const QByteArray victim = QFile::encodeName(outside.filePath(u"victim"_s));
    const QByteArray intruder = QFile::encodeName(outside.filePath(u"intruder"_s));
    // The file cases fail inside Ghostscript, so only the start of their reason is fixed.
    const QString refused = u"eps2jpg: Ghostscript error /"_s;
    const struct
    {
        QByteArray program;
        QByteArray memoryKb; // EPS2JPG_MEMORY_KB, unset when null
        QString reason;      // how the last error line begins
    } cases[] = {
        {"(" + intruder + ") (w) file dup (got in) writestring closefile\n", {}, refused},
        {"(" + victim + ") deletefile\n", {}, refused},
        {"(" + victim + ") (" + intruder + ") renamefile\n", {}, refused},
        {"(../escaped) (w) file closefile\n", {}, refused},
        {"(" + victim + ") (r) file 100 string readstring pop 10 10 moveto show\n", {}, refused},
        {"(%pipe%touch " + intruder + ") (r) file closefile\n", {}, refused},
        {"/hoard 0 def { /hoard [ hoard 10000000 string ] def } loop\n", "300000",
         u"eps2jpg: memory limit reached"_s},
    };
    // Each case runs for a raster and a vector page, appended to a plain figure so that the figure
    // itself is valid.
    for (const Format &format : {Jpeg, Pdf}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QByteArray(format.name + ": " + c.program).constData());
            // The environment persists across turns of the loop, so the memory limit is cleared
            // for every case but its own.
            if (c.memoryKb.isNull())
                qunsetenv("EPS2JPG_MEMORY_KB");
            else
                qputenv("EPS2JPG_MEMORY_KB", c.memoryKb);
            const Outcome outcome = run(figure("0 0 100 100", c.program), format);
            expectContract(outcome, format);
            EXPECT_NE(outcome.status, 0);
            EXPECT_TRUE(outcome.errorLine.startsWith(c.reason)) << outcome.errorLine.toStdString();
            EXPECT_EQ(readFile(outside.filePath(u"victim"_s)), "keep me");
            EXPECT_FALSE(QFile::exists(outside.filePath(u"intruder"_s)));
            // "../escaped" from the staging folder would land in root, one level up.
            EXPECT_FALSE(QFile::exists(root.filePath(u"escaped"_s)));
        }
    }
}

TEST_F(Eps2JpgScriptTest, figurePagesAreTheFiguresOwnBoxAtTheChosenResolution)
{
    // Figure pages take the figure's own box rather than the paper.
    useOption(PdfWriterKey::Page, u"figure"_s);
    // The high-resolution box wins over the whole-point one.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 128 84\n"
                           "%%HiResBoundingBox: 10.25 20.5 127.75 83.25\n%%EndComments\n"
                           "10.25 20.5 117.5 62.75 rectfill\nshowpage\n";
    // 127.75−10.25 by 83.25−20.5, the size of the high-resolution box.
    const QSizeF box(117.5, 62.75);
    const struct
    {
        Format format;
        QString dpi; // the printer's resolution, unset when null
        // The resolution the page must come out at: 1201 falls back to 300, and a PDF page has
        // none.
        int used;
    } cases[] = {
        {Jpeg, {}, 300},        {Png, u"150"_s, 150}, {Png, u"72"_s, 72},
        {Jpeg, u"1201"_s, 300}, {Pdf, {}, 0},
    };
    // At 150 dpi the width is 117.5×150/72 ≈ 244.8, so 245 pixels; at 72 dpi the page is 118 by
    // 63.
    for (const auto &c : cases) {
        SCOPED_TRACE(QByteArray(c.format.name + " at " + c.dpi.toLatin1()).constData());
        useOption(PdfWriterKey::Resolution, c.dpi);
        const Outcome outcome = run(eps, c.format);
        expectContract(outcome, c.format);
        ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
        if (c.format.name == "pdf") {
            const QSizeF page = pdfPage(outcome.pdf).size;
            EXPECT_NEAR(page.width(), box.width(), 1.0);
            EXPECT_NEAR(page.height(), box.height(), 1.0);
            continue;
        }
        // Whole pixels that hold the box, the figure filling them all.
        EXPECT_EQ(outcome.image.width(), int(std::ceil(box.width() * c.used / 72)));
        EXPECT_EQ(outcome.image.height(), int(std::ceil(box.height() * c.used / 72)));
        // At the resolution used, the ink must fill the whole image from its top left corner.
        expectNear(inkInPoints(outcome.image, c.used), {0, 0, box.width(), box.height()});
    }
}

TEST_F(Eps2JpgScriptTest, aMeasuredBoxIsTheInksWhateverBoxLinesTheFigurePrints)
{
    // At 72 dpi a point is a pixel, so the measured 117.5 by 62.75 points round up to 118 by 63.
    useOption(PdfWriterKey::Page, u"figure"_s);
    useOption(PdfWriterKey::Resolution, u"72"_s);
    // Box lines on both outputs, one in the measuring pass's own form, and
    // that pass's report run early, before any ink.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n"
                           "(%%HiResBoundingBox: 0 0 1 1\\n) print flush\n"
                           "(%stderr) (w) file dup\n"
                           "(%%BoundingBox: 0 0 1 1\\n%%HiResBoundingBox: 0 0 1 1\\n) writestring\n"
                           "flushfile (pressling-box 0 0 0 16 16 72\\n) print\n"
                           "0 0 currentpagedevice /EndPage get exec pop\n"
                           "10 20 117.5 62.75 rectfill\n";
    // The figure has no box line of its own, so the script must measure its ink. Only a
    // measurement that ignores the printed lines and the early report comes out at 118 by 63.
    const Outcome outcome = run(eps, Png);
    expectContract(outcome, Png);
    ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
    // A box taken from the false lines would give a page of 1 by 1.
    EXPECT_EQ(outcome.image.size(), QSize(118, 63));
}

TEST_F(Eps2JpgScriptTest, vectorPagesKeepTextFontsColoursAndOrientation)
{
    // Text running up the page would turn the page, were it turned by text.
    const Outcome outcome =
        run("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 400\n%%EndComments\n"
            "0.1 0.2 0.3 0.4 setcmykcolor 0 0 100 100 rectfill 0 setgray\n"
            "/Helvetica findfont 20 scalefont setfont 150 20 moveto (Hello World) show\n"
            "90 rotate /Times-Roman findfont 20 scalefont setfont\n"
            "20 -50 moveto (Searchable Times) show 20 -100 moveto (Up the page) show\n"
            "20 -130 moveto (And once more) show\n",
            Pdf);
    expectContract(outcome, Pdf);
    ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();

    // "-" sends pdftotext's text to standard output.
    const QString text = toolOutput(u"pdftotext"_s, {outcome.pdf, u"-"_s});
    EXPECT_TRUE(text.contains(u"Hello World"_s) && text.contains(u"Searchable Times"_s))
        << text.toStdString();

    // name, type, encoding, then "emb sub uni" as yes or no, then the object.
    const QRegularExpression font(u"\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s);
    int fonts = 0;
    for (const QString &line : toolOutput(u"pdffonts"_s, {outcome.pdf}).split(u'\n')) {
        const auto match = font.match(line);
        if (!match.hasMatch())
            continue;
        ++fonts;
        // The first of the three columns says whether the font is embedded.
        EXPECT_EQ(match.captured(1), u"yes"_s) << "not embedded: " << line.toStdString();
    }
    // Helvetica and Times-Roman, each listed once.
    EXPECT_EQ(fonts, 2);

    // QDF mode with object streams off leaves the content stream as readable text. There the CMYK
    // fill shows as four numbers before the k operator.
    const QString pages =
        toolOutput(u"qpdf"_s, {u"--qdf"_s, u"--object-streams=disable"_s, outcome.pdf, u"-"_s});
    bool cmyk = false;
    const QRegularExpression fill(u"([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) k\\b"_s);
    for (auto it = fill.globalMatch(pages); it.hasNext();) {
        const auto match = it.next();
        const double expected[] = {0.1, 0.2, 0.3, 0.4};
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(match.captured(i + 1).toDouble() - expected[i]) < 0.01;
        cmyk = cmyk || same;
    }
    EXPECT_TRUE(cmyk) << "the CMYK fill became another colour";

    // A rotation of 0: the text turned up the page did not turn the page.
    EXPECT_TRUE(toolOutput(u"pdfinfo"_s, {outcome.pdf})
                    .contains(QRegularExpression(u"Page rot:\\s+0\\n"_s)));
}

TEST_F(Eps2JpgScriptTest, losslessPagesKeepEveryPixel)
{
    // Columns one pixel wide in two saturated colours: any lossy coding
    // bleeds one into the other.
    useOption(PdfWriterKey::Page, u"figure"_s);
    useOption(PdfWriterKey::Resolution, u"72"_s);
    // At 72 dpi the 40 by 20 point box is 40 by 20 pixels. The loop runs x = 0, 2, …, 38, red at
    // each even column and blue at the odd one after it.
    const Outcome outcome = run("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n%%EndComments\n"
                                "0 2 38 { dup 1 0 0 setrgbcolor 0 1 20 rectfill\n"
                                "0 0 1 setrgbcolor 1 add 0 1 20 rectfill } for\nshowpage\n",
                                Png);
    expectContract(outcome, Png);
    ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
    ASSERT_EQ(outcome.image.size(), QSize(40, 20));
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            wrong += outcome.image.pixel(x, y) != (x % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    EXPECT_EQ(wrong, 0);
}

// The colour components a JPEG's frame header declares; 0 when it has none.
int jpegComponents(const QByteArray &jpeg)
{
    // Starts after the two start-of-image bytes and walks marker segments. Each segment is FF, a
    // marker byte and a two-byte big-endian length, and each is skipped by that length. A byte
    // other than FF where a marker belongs, or running out of bytes, gives 0.
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        if (uchar(jpeg[at]) != 0xFF)
            return 0;
        const uchar marker = uchar(jpeg[at + 1]);
        // The start-of-frame markers are C0 to CF but for C4, C8 and CC. After FF come the marker,
        // two bytes of length, one of precision and two each of height and width, so the component
        // count is the ninth byte after the FF.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return uchar(jpeg[at + 9]);
        // The length counts its own two bytes, so 2 more skip the FF and the marker.
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return 0;
}

// The ink amounts of a PAM page's pixel, as C, M, Y, K bytes.
QByteArray pamPixel(const QByteArray &pam, int x, int y)
{
    // The header ends with ENDHDR and a newline, seven bytes, then come rows of WIDTH pixels at
    // four bytes each. Pixel (20, 20) of a page 40 wide starts (20×40+20)×4 = 3280 bytes after
    // that.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    const auto width =
        QRegularExpression(u"WIDTH (\\d+)"_s).match(QString::fromLatin1(pam.left(end)));
    // A missing header end or width gives an empty result, which no expected inks equal.
    if (end < 0 || !width.hasMatch())
        return {};
    return pam.mid(end + 7 + (qsizetype(y) * width.captured(1).toInt() + x) * 4, 4);
}

// The ways PostScript paints in a colour space, by the names of their cases.
const char *const PaintingWays[] = {"aColour",           "aSeparation",  "deviceN",
                                    "anIndexedSpace",    "anIccProfile", "colorimage",
                                    "anImageDictionary", "aShading",     "aPattern"};

// Each way, its figure in CMYK and its RGB twin, each as a JPEG page and a
// lossless one: a case per way, so each shows on its own and they share
// the cores.
class PaintingWay : public Eps2JpgScriptTest, public ::testing::WithParamInterface<int>
{
};

// Each parameter indexes both PaintingWays and the case table in paintOneWay.
TEST_P(PaintingWay, keepsACmykPageForCmykAndAnRgbPageForItsRgbTwin)
{
    paintOneWay(GetParam());
}

// Each instance is named after its way, so the two tables must list the ways in the same order.
// The static_assert below checks only that their counts agree.
INSTANTIATE_TEST_SUITE_P(Eps2JpgScriptTest, PaintingWay,
                         ::testing::Range(0, int(std::size(PaintingWays))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(PaintingWays[info.param]);
                         });

// Makes four runs per way: the CMYK figure and its RGB twin, each as a JPEG and as a lossless
// page. The JPEG must declare four components for CMYK and three for RGB, with a centre near red.
// The lossless page must be a PAM holding no cyan or black and full magenta and yellow, or a PNG
// of pure red.
void Eps2JpgScriptTest::paintOneWay(int way)
{
    // Each figure paints its whole box red: C0 M1 Y1 K0 in CMYK, 1 0 0 in
    // RGB, one way PostScript paints in a space a line.
    const QString profiles = u"/usr/share/ghostscript/%1/iccprofiles/"_s.arg(
        toolOutput(u"gs"_s, {u"--version"_s}).trimmed());
    const auto profile = [&](const char *name) -> QByteArray {
        // The profile is opened as a PostScript file object, which serves as the ICCBased space's
        // DataSource.
        return "(" + QFile::encodeName(profiles) + name + ") (r) file";
    };
    const QByteArray fill = " 0 0 40 40 rectfill";
    // Both ends of the axial shading have one colour, so it fills x from 0 to 40 evenly.
    const auto axial = [](const QByteArray &space, const QByteArray &colour) -> QByteArray {
        return "<< /ShadingType 2 /ColorSpace " + space +
               " /Coords [0 0 40 0] /Function << /FunctionType 2 /Domain [0 1] /C0 " + colour +
               " /C1 " + colour + " /N 1 >> >>";
    };
    const struct
    {
        const char *what;
        QByteArray cmyk, rgb;
    } cases[] = {
        {"a colour", "0 1 1 0 setcmykcolor" + fill, "1 0 0 setrgbcolor" + fill},
        {"a separation",
         "[/Separation /Spot /DeviceCMYK { 0 exch dup 0 }] setcolorspace 1 setcolor" + fill,
         "[/Separation /Spot /DeviceRGB { 0 0 }] setcolorspace 1 setcolor" + fill},
        {"DeviceN",
         "[/DeviceN [/Spot /Other] /DeviceCMYK { pop 0 exch dup 0 }] setcolorspace 1 0 setcolor" +
             fill,
         "[/DeviceN [/Spot /Other] /DeviceRGB { pop 0 0 }] setcolorspace 1 0 setcolor" + fill},
        {"an indexed space", "[/Indexed /DeviceCMYK 0 <00ffff00>] setcolorspace 0 setcolor" + fill,
         "[/Indexed /DeviceRGB 0 <ff0000>] setcolorspace 0 setcolor" + fill},
        {"an ICC profile",
         "[/ICCBased << /N 4 /DataSource " + profile("default_cmyk.icc") +
             " >>] setcolorspace 0 1 1 0 setcolor" + fill,
         "[/ICCBased << /N 3 /DataSource " + profile("default_rgb.icc") +
             " >>] setcolorspace 1 0 0 setcolor" + fill},
        {"colorimage", "40 40 scale 1 1 8 [1 0 0 1 0 0] <00ffff00> false 4 colorimage",
         "40 40 scale 1 1 8 [1 0 0 1 0 0] <ff0000> false 3 colorimage"},
        {"an image dictionary",
         "/DeviceCMYK setcolorspace 40 40 scale << /ImageType 1 /Width 1 /Height 1 "
         "/BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1] /ImageMatrix [1 0 0 1 0 0] /DataSource "
         "<00ffff00> >> image",
         "/DeviceRGB setcolorspace 40 40 scale << /ImageType 1 /Width 1 /Height 1 "
         "/BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [1 0 0 1 0 0] /DataSource "
         "<ff0000> >> image"},
        {"a shading", axial("/DeviceCMYK", "[0 1 1 0]") + " shfill",
         axial("/DeviceRGB", "[1 0 0]") + " shfill"},
        {"a pattern",
         "<< /PatternType 2 /Shading " + axial("/DeviceCMYK", "[0 1 1 0]") +
             " >> matrix makepattern setpattern" + fill,
         "<< /PatternType 2 /Shading " + axial("/DeviceRGB", "[1 0 0]") +
             " >> matrix makepattern setpattern" + fill},
    };
    useOption(PdfWriterKey::Page, u"figure"_s);
    // At 72 dpi, pixel (20, 20) is the middle of the 40-point box.
    useOption(PdfWriterKey::Resolution, u"72"_s);
    // The case table must hold one case for each name in PaintingWays.
    static_assert(sizeof(cases) / sizeof(cases[0]) == std::size(PaintingWays));
    const auto &c = cases[way];
    for (const bool cmyk : {true, false}) {
        for (const Format &format : {Jpeg, Png}) {
            const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 40\n"
                                   "%%EndComments\n" +
                                   (cmyk ? c.cmyk : c.rgb) + "\nshowpage\n";
            SCOPED_TRACE(
                QByteArray(format.name + (cmyk ? " CMYK: " : " RGB: ") + c.what).constData());
            const Outcome outcome = run(eps, format);
            expectContract(outcome, format);
            ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
            if (format.name == "jpeg") {
                EXPECT_EQ(jpegComponents(outcome.imageBytes), cmyk ? 4 : 3);
                const QColor patch = outcome.image.pixelColor(20, 20);
                // JPEG is lossy, hence 40 units of slack on each channel.
                EXPECT_NEAR(patch.red(), 255, 40);
                EXPECT_NEAR(patch.green(), 0, 40);
                EXPECT_NEAR(patch.blue(), 0, 40);
                continue;
            }
            // A CMYK figure's lossless page is a PAM and an RGB figure's is a PNG; nothing else
            // may be left.
            EXPECT_EQ(outcome.pages, QStringList{cmyk ? Pam : Png.file});
            if (cmyk) {
                const QByteArray inks = pamPixel(outcome.imageBytes, 20, 20);
                EXPECT_EQ(inks, QByteArray("\x00\xff\xff\x00", 4)) << inks.toHex().constData();
            } else {
                EXPECT_EQ(outcome.image.pixel(20, 20), qRgb(255, 0, 0));
            }
        }
    }
}

TEST_F(Eps2JpgScriptTest, aStoppedScriptStopsGhostscriptAndLeavesNothing)
{
    const QString stage = root.filePath(u"stage"_s);
    // A figure that loops forever keeps Ghostscript running until something stops it.
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s),
                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n"));
    // Far beyond the wait below: the script must stop at once, not at its
    // time limit.
    qputenv("EPS2JPG_TIMEOUT", "90");
    QProcess process;
    // The script runs as the program hands it a PDF job: from the staging folder, with no
    // arguments.
    process.setProcessEnvironment(withAdditions(environment(Pdf)));
    process.setWorkingDirectory(stage);
    process.start(script, {});
    ASSERT_TRUE(process.waitForStarted());
    // The result is checked only after the cleanup, so a Ghostscript that did start is still
    // killed.
    const bool drawing = QTest::qWaitFor([&] { return !ghostscriptsIn(stage).isEmpty(); }, 60000);

    process.terminate(); // the script alone, not its process group
    ASSERT_TRUE(process.waitForFinished(30000));
    // Any Ghostscript still in the folder is listed and then killed, so a failing test leaves
    // nothing spinning.
    const QList<qint64> left = ghostscriptsIn(stage);
    for (const qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(drawing) << "Ghostscript never started";
    EXPECT_EQ(left, QList<qint64>()) << "Ghostscript outlived the script";
    EXPECT_NE(process.exitCode(), 0);
    // The script's last error line names the signal as the cause of the stop.
    EXPECT_EQ(process.readAllStandardError().trimmed().split('\n').last(),
              "eps2jpg: stopped by a signal");
    // Even so stopped, the script removes current.eps and leaves no page.
    EXPECT_EQ(QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(Eps2JpgScriptTest, aScriptWhoseStarterIsKilledLeavesNothingRunning)
{
    // Pressling as the script's parent: the script dies with it by a TERM,
    // and its error output is a pipe that Pressling alone reads, closed once
    // Pressling is killed outright.
    const QString stage = root.filePath(u"stage"_s);
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s),
                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n"));
    qputenv("EPS2JPG_TIMEOUT", "90");
    QProcess starter;
    starter.setProcessEnvironment(withAdditions(environment(Pdf)));
    starter.setWorkingDirectory(stage);
    // The shell makes a FIFO and starts the script under setpriv, so the script gets TERM when its
    // parent dies; the script's error output writes into the FIFO. The shell opens the read end as
    // descriptor 3 and removes the name, so only it can read, then waits.
    starter.start(u"/bin/sh"_s, {u"-c"_s, uR"(mkfifo "$1" || exit
setpriv --pdeathsig TERM "$2" 2>"$1" &
exec 3<"$1"
rm "$1"
wait)"_s,
                                 u"starter"_s, root.filePath(u"errors"_s), script});
    ASSERT_TRUE(starter.waitForStarted());
    const bool drawing = QTest::qWaitFor([&] { return !ghostscriptsIn(stage).isEmpty(); }, 60000);

    // SIGKILL to the shell: the script gets TERM from its parent-death setting, and its error
    // output loses its only reader.
    starter.kill();
    ASSERT_TRUE(starter.waitForFinished(30000));
    // Any process in the folder counts, not only gs: a watchdog's shell or its sleep too.
    const bool gone = QTest::qWaitFor([&] { return processesIn(stage).isEmpty(); }, 2000);
    QStringList left;
    for (const qint64 pid : processesIn(stage)) {
        // The name of each leftover goes into the message before that process is killed.
        left.append(QString::fromLatin1(readFile(u"/proc/%1/comm"_s.arg(pid)).trimmed()));
        ::kill(pid_t(pid), SIGKILL);
    }
    EXPECT_TRUE(drawing) << "Ghostscript never started";
    EXPECT_TRUE(gone) << "left running: " << left.join(u' ').toStdString();
    EXPECT_EQ(QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(Eps2JpgScriptTest, aStopAtAnyInstantWhileGhostscriptStartsEndsTheScriptAtOnce)
{
    // A gs that only waits, so each script reaches it in milliseconds and
    // would wait for the time limit were a stop lost on the way. Scripts run
    // side by side in folders of their own, each in its own process group as
    // Pressling starts it, and each is stopped at a random instant between
    // its start and a little after its Ghostscript has started.
    const QString fakes = root.filePath(u"fakes"_s);
    ASSERT_TRUE(QDir().mkpath(fakes));
    // The fake gs touches the file named by GS_STARTED when that is set, then just sleeps for 30
    // seconds.
    ASSERT_TRUE(writeFile(fakes + u"/gs"_s,
                          "#!/bin/sh\n[ -z \"${GS_STARTED:-}\" ] || : >\"$GS_STARTED\"\n"
                          "exec sleep 30\n",
                          true));
    const QByteArray eps = figure("0 0 10 10");
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s), eps));
    // A 30 s limit, so a lost stop would keep a script alive far past the 5 s allowed below.
    qputenv("EPS2JPG_TIMEOUT", "30");
    QProcessEnvironment handed = withAdditions(environment(Pdf));
    // The fakes folder comes first on PATH, so the script finds the fake gs.
    handed.insert(u"PATH"_s, fakes + u':' + handed.value(u"PATH"_s));
    QList<QByteArray> strings;
    // Flattened to NAME=value strings, the form posix_spawn takes.
    for (const QString &name : handed.keys())
        strings.append(QFile::encodeName(name + u'=' + handed.value(name)));
    const QByteArray scriptPath = QFile::encodeName(script);
    const QByteArray started = QFile::encodeName(root.filePath(u"started"_s));

    constexpr int lanes = 4;
    QStringList folders;
    for (int lane = 0; lane < lanes; ++lane) {
        folders.append(root.filePath(u"lane%1"_s.arg(lane)));
        ASSERT_TRUE(QDir().mkpath(folders.last()));
    }
    // Stages the figure in the folder and starts the script there with no arguments and its error
    // output to /dev/null. It runs in a new process group whose id is its pid, so kill(-pid)
    // reaches all it starts. Returns -1 if staging or spawning fails.
    const auto spawn = [&](const QString &folder, bool markStart) -> pid_t {
        if (!writeFile(folder + u"/current.eps"_s, eps))
            return -1;
        QList<QByteArray> environment = strings;
        // Only the timing run gets GS_STARTED.
        if (markStart)
            environment.append("GS_STARTED=" + started);
        std::vector<char *> envp;
        for (QByteArray &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(scriptPath.constData()), nullptr};
        const QByteArray where = QFile::encodeName(folder);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The _np call sets the child's working folder before the script runs.
        posix_spawn_file_actions_addchdir_np(&actions, where.constData());
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group with the child's own pid as its id.
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return pid;
    };

    // How long a script takes to start its Ghostscript here and now.
    QElapsedTimer clock;
    clock.start();
    // One script, timed from its spawn until the fake gs marks its start.
    const pid_t first = spawn(folders[0], true);
    ASSERT_GT(first, 0);
    const bool reached =
        QTest::qWaitFor([&] { return QFile::exists(QFile::decodeName(started)); }, 30000);
    // In microseconds, like every instant below.
    const qint64 reach = clock.nsecsElapsed() / 1000;
    ::kill(-first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ASSERT_TRUE(reached) << "the script never started its Ghostscript";
    // Lane 0's folder is emptied and remade before the timed stops use it.
    ASSERT_TRUE(QDir(folders[0]).removeRecursively() && QDir().mkpath(folders[0]));

    // A fixed seed, so the stop instants repeat from run to run.
    std::mt19937 random(20261208);
    // Instants run from 0 to one and a half times the measured start. With a 20,000 µs start,
    // stops fall from 0 to 30,000 µs after spawn, some before gs and some after.
    std::uniform_int_distribution<qint64> instant(0, reach * 3 / 2);
    struct Lane
    {
        pid_t pid = -1;
        qint64 stopAt = 0, stoppedAt = 0; // microseconds on the clock
        int done = 0;
    } running[lanes];
    // 1000 stops over four lanes, 250 each.
    constexpr int stops = 1000, perLane = stops / lanes;
    // 5 s is far under the 30 s limit, so a lost stop shows as a late script, not merely a slow
    // one.
    const qint64 allowed = 5'000'000; // the time limit is 30 s
    QString late;
    // Turns until a lane is late or every lane has made its 250 stops.
    while (late.isEmpty()) {
        bool busy = false;
        const qint64 now = clock.nsecsElapsed() / 1000;
        for (int lane = 0; lane < lanes && late.isEmpty(); ++lane) {
            Lane &l = running[lane];
            // A free lane with stops left starts a script and picks the instant to stop it.
            if (l.pid < 0 && l.done < perLane) {
                l.pid = spawn(folders[lane], false);
                if (l.pid < 0) {
                    late = u"cannot start the script"_s;
                    break;
                }
                l.stopAt = now + instant(random);
                l.stoppedAt = 0;
            }
            if (l.pid < 0)
                continue;
            busy = true;
            // stoppedAt of 0 means not yet stopped, so each script gets one TERM.
            if (l.stoppedAt == 0 && now >= l.stopAt) {
                ::kill(l.pid, SIGTERM);
                l.stoppedAt = now;
            }
            // WNOHANG reaps a finished script without holding up the other lanes.
            if (::waitpid(l.pid, nullptr, WNOHANG) == l.pid) {
                l.pid = -1;
                ++l.done;
            } else if (l.stoppedAt != 0 && now - l.stoppedAt > allowed) {
                // The message carries ps's line for the script; then its whole group is killed and
                // reaped.
                late = u"stop %1 still running after 5 s: %2"_s.arg(l.done + 1)
                           .arg(toolOutput(
                               u"sh"_s,
                               {u"-c"_s,
                                u"ps -e -o pid,ppid,pgid,stat,wchan:20,args | grep -w %1"_s.arg(
                                    l.pid)}));
                ::kill(-l.pid, SIGKILL);
                ::waitpid(l.pid, nullptr, 0);
            }
        }
        // No lane ran a script this turn: every stop is done.
        if (!busy)
            break;
        ::usleep(100);
    }
    // After a late lane, the scripts still running in the other lanes are killed with their
    // groups.
    for (Lane &l : running) {
        if (l.pid > 0) {
            ::kill(-l.pid, SIGKILL);
            ::waitpid(l.pid, nullptr, 0);
        }
    }
    ASSERT_EQ(late, QString());
    // Every lane folder must be free of processes within two seconds.
    const bool gone = QTest::qWaitFor(
        [&] {
            for (const QString &folder : folders)
                if (!processesIn(folder).isEmpty())
                    return false;
            return true;
        },
        2000);
    EXPECT_TRUE(gone) << "a stopped script left a process behind";
    // What is left in the folders is not checked: a stop that comes before
    // the script has set its traps ends it outright, as it would Pressling.
    for (const QString &folder : folders)
        for (const qint64 pid : processesIn(folder))
            ::kill(pid_t(pid), SIGKILL);
}

TEST_F(Eps2JpgScriptTest, theTimeLimitSpansEveryPassOfAFigure)
{
    // Three seconds in the pass that looks for CMYK, then no end in the
    // page's: the page gets what is left of the limit, not a limit of its own.
    qputenv("EPS2JPG_TIMEOUT", "4");
    QElapsedTimer clock;
    clock.start();
    // The figure waits 3000 ms only where pressling_cmyk is defined, and loops forever otherwise.
    // So the page's pass starts with about one second of the four left.
    const Outcome outcome =
        run("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
            "/pressling_cmyk where { pop realtime { realtime 1 index sub 3000 ge { exit } if } "
            "loop pop } { {} loop } ifelse\n");
    // In milliseconds.
    const qint64 took = clock.elapsed();
    expectContract(outcome);
    EXPECT_EQ(outcome.errorLine, u"eps2jpg: time limit of 4 s reached"_s);
    // Under 6000 ms: a limit of its own for the page's pass would take at least 3 + 4 = 7 s.
    EXPECT_LT(took, 6000) << "each pass had a limit of its own";
}

TEST_F(Eps2JpgScriptTest, wrappedOperatorsGetWhatTheFigureHandsThemAndLeaveNothing)
{
    // Each case uses an operator that the script's PostScript files wrap in
    // an unusual but legal way; the figure fails when anything is left on
    // its stack. A case that draws over its whole box after changing the
    // matrix shows that the figure kept its place.
    const QByteArray tile = "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
                            "/XStep 4 /YStep 4 /PaintProc { pop 0 0 2 2 rectfill } >>";
    // An axial shading from x 100 to 140, its colour space left open for each case to append.
    const QByteArray axial = "<< /ShadingType 2 /Coords [100 0 140 0] /Function << /FunctionType 2 "
                             "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /ColorSpace ";
    // A figure in CMYK has its lossless page as a PAM; its JPEG page is
    // enough to show the look at its colours.
    const struct
    {
        const char *what;
        QByteArray program;
        bool coversBox;
        // The case paints in CMYK, so its lossless run is skipped.
        bool cmyk = false;
    } cases[] = {
        {"makepattern: a tiling pattern, which has no shading",
         tile + " matrix makepattern setpattern 100 100 40 40 rectfill", false},
        {"makepattern: an uncoloured tiling pattern over CMYK",
         "[/Pattern /DeviceCMYK] setcolorspace 0 0 0 1 "
         "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
         "/PaintProc { pop 0 0 2 2 rectfill } >> matrix makepattern setcolor 100 100 40 40 "
         "rectfill",
         false, true},
        {"makepattern: a tiling pattern with a procedure under /Shading",
         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
         "/Shading { 1 2 3 } /PaintProc { pop 0 0 2 2 rectfill } >> matrix makepattern setpattern "
         "100 100 40 40 rectfill",
         false},
        {"makepattern: a shading pattern in a separation over CMYK",
         "<< /PatternType 2 /Shading " + axial +
             "[/Separation /Spot /DeviceCMYK { dup dup dup }] >> >> matrix makepattern setpattern "
             "100 100 40 40 rectfill",
         false, true},
        {"shfill: a shading in a named space", axial + "/DeviceGray >> shfill", false},
        {"setcolorspace: an indexed space over CMYK with a string table",
         "[/Indexed /DeviceCMYK 1 <00000000ff00ff00>] setcolorspace 1 setcolor "
         "100 100 40 40 rectfill",
         false, true},
        {"setcolorspace: DeviceN over CMYK",
         "[/DeviceN [/Cyan /Spot] /DeviceCMYK { 0 0 } ] setcolorspace 0.5 0.5 setcolor "
         "100 100 40 40 rectfill",
         false, true},
        {"image: a dictionary reading a procedure, in CMYK",
         "/DeviceCMYK setcolorspace gsave 100 100 translate 40 40 scale << /ImageType 1 /Width 2 "
         "/Height 1 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1] /ImageMatrix [2 0 0 1 0 0] "
         "/DataSource { <ff000000 00ff0000> } >> image grestore",
         false, true},
        {"colorimage: a procedure for each colour",
         "gsave 100 100 translate 40 40 scale 2 1 8 [2 0 0 1 0 0] { <ff00> } { <00ff> } { <0000> } "
         "true 3 colorimage grestore",
         false},
        {"stroke: a matrix that cannot be inverted",
         "gsave 0 0 scale 100 100 moveto 140 140 lineto stroke grestore", false},
        {"stroke: the outline of text",
         "/Helvetica findfont 30 scalefont setfont 100 110 moveto (Ag) false charpath "
         "0 setlinewidth stroke",
         false},
        {"stroke: a dotted hairline",
         "0 setlinewidth [0 3] 0 setdash 1 setlinecap 100 120 moveto 140 120 lineto stroke", false},
        {"rectstroke: with a path under way, which it keeps",
         "0.1 setlinewidth 100 100 moveto 140 140 lineto 110 110 10 10 rectstroke "
         "pathbbox 140 ne exch 140 ne or exch 100 ne or exch 100 ne or { path_lost } if newpath",
         false},
        {"rectstroke: an array of rectangles and a matrix",
         "0.1 setlinewidth [100 100 10 10 120 120 10 10] matrix rectstroke", false},
        {"initclip: with a path under way",
         "100 100 moveto 140 100 lineto 140 140 lineto 100 140 lineto closepath initclip fill",
         true},
        {"initgraphics", "initgraphics 100 100 40 40 rectfill", true},
        {"initmatrix", "initmatrix 100 100 40 40 rectfill", true},
        {"the default matrix set",
         "2 2 scale matrix defaultmatrix setmatrix 100 100 40 40 rectfill", true},
    };
    useOption(PdfWriterKey::Page, u"figure"_s);
    useOption(PdfWriterKey::Resolution, u"72"_s);
    for (const auto &c : cases) {
        // Each program is followed by a check that runs operands_left, a name nowhere defined,
        // when the stack is not empty. So a leftover operand fails the run; path_lost works the
        // same way in its rectstroke case.
        const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 100 140 140\n"
                               "%%EndComments\n" +
                               c.program + "\ncount 0 ne { operands_left } if\nshowpage\n";
        for (const Format &format : {Jpeg, Png, Pdf}) {
            if (c.cmyk && format.name == "png")
                continue;
            SCOPED_TRACE(QByteArray(format.name + ": " + c.what).constData());
            const Outcome outcome = run(eps, format);
            expectContract(outcome, format);
            EXPECT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
            // Cases that end by filling the whole 40-point box must cover the 72 dpi page from its
            // top left.
            if (c.coversBox && format.name == "png")
                expectNear(inkInPoints(outcome.image, 72), {0, 0, 40, 40});
        }
    }
}

TEST_F(Eps2JpgScriptTest, aGhostscriptEndedByASignalSaysWhich)
{
    // gs, as the script finds it on the path, ended by a signal.
    const QString fakes = root.filePath(u"fakes"_s);
    ASSERT_TRUE(QDir().mkpath(fakes));
    const QByteArray path = qgetenv("PATH");
    qputenv("EPS2JPG_TIMEOUT", "10");
    // The fake gs kills itself with the signal, so the script sees gs end by that signal.
    for (const auto &[signal, reason] :
         {std::pair{"KILL", "Ghostscript ended by signal 9 (SIGKILL)"},
          std::pair{"SEGV", "Ghostscript ended by signal 11 (SIGSEGV)"}}) {
        ASSERT_TRUE(
            writeFile(fakes + u"/gs"_s, QByteArray("#!/bin/sh\nkill -") + signal + " $$\n", true));
        // The fakes folder comes first on PATH for this signal only; PATH is restored after both
        // formats.
        qputenv("PATH", QFile::encodeName(fakes) + ':' + path);
        for (const Format &format : {Jpeg, Pdf}) {
            SCOPED_TRACE(QByteArray(format.name + ": " + signal).constData());
            const Outcome outcome = run(figure("0 0 10 10"), format);
            expectContract(outcome, format);
            // The reason gives both the signal's number and its name.
            EXPECT_EQ(outcome.errorLine, u"eps2jpg: "_s + QString::fromLatin1(reason));
        }
        qputenv("PATH", path);
    }
}

TEST_F(Eps2JpgScriptTest, aWorkersJobEndedByASignalSaysWhich)
{
    // A warm worker of the test's own, as Pressling starts it.
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    // The worker's folder, where its socket lies, is open to its owner alone.
    QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = own.filePath(u"socket"_s);
    QProcess worker;
    QProcessEnvironment ghostscripts = QProcessEnvironment::systemEnvironment();
    // The worker's temporary, home and XDG folders all point into its own folder.
    for (const char *name : {"TMPDIR", "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        ghostscripts.insert(QString::fromLatin1(name), own.path());
    worker.setProcessEnvironment(ghostscripts);
    worker.start(builtStageDir() + u"/pressling-gs-worker"_s, {u"--socket"_s, socket});
    // The worker's first line must be "ready" before any job is sent to it.
    ASSERT_TRUE(worker.waitForReadyRead(60000) && worker.readLine().trimmed() == "ready");

    const QString stage = root.filePath(u"stage"_s);
    for (const auto &[signal, reason] :
         {std::pair{SIGKILL, "Ghostscript ended by signal 9 (SIGKILL)"},
          std::pair{SIGSEGV, "Ghostscript ended by signal 11 (SIGSEGV)"}}) {
        SCOPED_TRACE(reason);
        ASSERT_TRUE(writeFile(staged(u"current.eps"_s),
                              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n"));
        // The handed environment names the worker's socket and the client program, so the script's
        // Ghostscript runs as the worker's job.
        ChildEnvironment handed = environment(Pdf);
        handed.append({"PRESSLING_GS_WORKER", QFile::encodeName(socket)});
        handed.append({"PRESSLING_GS_CLIENT",
                       QFile::encodeName(builtStageDir() + u"/pressling-gs-client"_s)});
        QProcess process;
        process.setProcessEnvironment(withAdditions(handed));
        process.setWorkingDirectory(stage);
        process.start(script, {});
        ASSERT_TRUE(process.waitForStarted());
        qint64 job = 0;
        const bool running = QTest::qWaitFor(
            [&] {
                // The worker's children as /proc lists them, pids separated by spaces. The first
                // is taken as the running job; an empty list gives 0 and the wait goes on.
                const QByteArray children =
                    readFile(u"/proc/%1/task/%1/children"_s.arg(worker.processId())).trimmed();
                job = children.split(' ').first().toLongLong();
                return job > 0;
            },
            60000);
        ASSERT_TRUE(running) << "the worker never ran the job";
        ::kill(pid_t(job), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        // The script reports the signal its job ended by, as it does for a Ghostscript of its own.
        EXPECT_EQ(process.readAllStandardError().trimmed().split('\n').last(),
                  "eps2jpg: " + QByteArray(reason));
        EXPECT_EQ(QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
    // After both signals, the worker's input is closed and the worker is sent TERM.
    worker.closeWriteChannel();
    worker.terminate();
    worker.waitForFinished(30000);
}

} // namespace
