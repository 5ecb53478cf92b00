#include "platform/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRectF>
#include <QTemporaryDir>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Draws the box in black, the way a figure fills its own bounding box.
QByteArray figure(const QByteArray &box, const QByteArray &extra = {})
{
    const QList<QByteArray> n = box.split(' ');
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + box + "\n%%EndComments\n0 setgray " + n[0] +
           ' ' + n[1] + ' ' + QByteArray::number(n[2].toDouble() - n[0].toDouble()) + ' ' +
           QByteArray::number(n[3].toDouble() - n[1].toDouble()) + " rectfill\n" + extra +
           "showpage\n%%EOF\n";
}

// An EPS with a DOS binary header: the PostScript section, then a preview
// that is not PostScript at all.
QByteArray withBinaryHeader(const QByteArray &postscript)
{
    const QByteArray preview(500, '\xAB');
    QByteArray header(30, '\0');
    const auto put = [&header](int at, quint32 value) {
        qToLittleEndian(value, header.data() + at);
    };
    put(0, 0xC6D3D0C5u);
    put(4, 30);
    put(8, postscript.size());
    put(20, 30 + postscript.size());
    put(24, preview.size());
    header[28] = '\xFF';
    header[29] = '\xFF';
    return header + postscript + preview;
}

// Every file under `folder`, with its size and time of change, so a run that
// wrote or removed anything there shows.
QStringList snapshot(const QString &folder)
{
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

struct Outcome
{
    int status = -1;
    QString errorLine;
    QImage image;
    QByteArray imageBytes;
    bool imageLeft = false;
    bool stagedLeft = false;
    QStringList otherFiles; // anything else left in the staging folder
};

// The real script, as built beside the program, run the way the program runs
// it: no arguments, the staging folder as its working folder. Everything
// outside the staging folder that it could write to (home, temporary folder,
// settings and caches) is watched.
class Eps2JpgScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid() && outside.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(u"stage"_s));
        const QString built = builtStageDir();
        script = built + u"/ps/eps2jpg.sh"_s;
        ASSERT_TRUE(QFileInfo(script).isExecutable()) << "not built: " << script.toStdString();
        ASSERT_TRUE(writeFile(outside.filePath(u"victim"_s), "keep me"));
        ASSERT_TRUE(QDir(outside.path()).mkpath(u"tmp"_s));
        saved = {qgetenv("HOME"), qgetenv("TMPDIR"), qgetenv("PAPERSIZE")};
        qputenv("HOME", QFile::encodeName(outside.path()));
        qputenv("TMPDIR", QFile::encodeName(outside.filePath(u"tmp"_s)));
        qunsetenv("PAPERSIZE");
        usePaper("a4");
    }

    void TearDown() override
    {
        if (saved.size() != 3)
            return;
        qputenv("HOME", saved[0]);
        qputenv("TMPDIR", saved[1]);
        if (saved[2].isEmpty())
            qunsetenv("PAPERSIZE");
        else
            qputenv("PAPERSIZE", saved[2]);
        qunsetenv("EPS2JPG_TIMEOUT");
    }

    // The printer's paper, as the key store holds it; empty: not set.
    void usePaper(const QByteArray &name)
    {
        const QString folder =
            qEnvironmentVariable("XDG_CONFIG_HOME") + u"/quillmark-registry/Software"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeFile(folder + u"/Quillmark PDF Writer.ini"_s,
                              "[General]\nOutputFile=/out/x.pdf\nBypassSaveAs=1\n" +
                                  (name.isEmpty() ? QByteArray() : "PaperSize=" + name + "\n")));
    }

    QStringList watched() const
    {
        return snapshot(outside.path()) + snapshot(qEnvironmentVariable("XDG_CONFIG_HOME")) +
               snapshot(qEnvironmentVariable("XDG_CACHE_HOME"));
    }

    Outcome run(const QByteArray &eps, bool stageInput = true)
    {
        if (stageInput) {
            EXPECT_TRUE(writeFile(staged(u"current.eps"_s), eps));
        }
        const QStringList before = watched();

        Outcome outcome;
        ChildProcess child;
        child.start(script, {}, root.filePath(u"stage"_s));
        outcome.status = finish(child.waitForExit());
        outcome.errorLine = child.lastErrorLine();
        outcome.stagedLeft = QFile::exists(staged(u"current.eps"_s));
        outcome.imageLeft = QFile::exists(staged(u"current.jpg"_s));
        if (outcome.imageLeft) {
            outcome.imageBytes = readFile(staged(u"current.jpg"_s));
            outcome.image = QImage::fromData(outcome.imageBytes, "JPEG");
        }
        const QDir folder(root.filePath(u"stage"_s));
        for (const QString &name :
             folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != u"current.jpg"_s)
                outcome.otherFiles.append(name);
        EXPECT_EQ(watched(), before) << "the script wrote outside its folder";
        QFile::remove(staged(u"current.jpg"_s));
        return outcome;
    }

    // The contract, held whatever the input: current.eps is gone, nothing
    // else is left, and there is an image exactly when the script succeeded.
    static void expectContract(const Outcome &outcome)
    {
        EXPECT_FALSE(outcome.stagedLeft) << "current.eps left behind";
        EXPECT_EQ(outcome.otherFiles, QStringList()) << "left in the staging folder";
        if (outcome.status == 0) {
            EXPECT_TRUE(outcome.imageLeft);
            EXPECT_FALSE(outcome.image.isNull()) << "current.jpg is not an image";
        } else {
            EXPECT_FALSE(outcome.imageLeft) << "current.jpg left by a failed run";
            EXPECT_FALSE(outcome.errorLine.isEmpty()) << "a failure says why";
        }
    }

    QString staged(const QString &name) const { return root.filePath(u"stage/"_s + name); }

    // The staging folder is root/stage, so "../x" from the script stays in
    // a folder of the test's own.
    QTemporaryDir root;
    QTemporaryDir outside;
    QString script;
    QList<QByteArray> saved;
};

// The rectangle the black ink covers, in points from the page's top left.
QRectF inkInPoints(const QImage &image)
{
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
    if (right < 0)
        return {};
    const double perPoint = 300.0 / 72.0;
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
    const struct
    {
        const char *what;
        QByteArray paper;
        QByteArray eps;
        QSizeF page;
        QRectF ink; // where the figure lands, in points from the top left
    } cases[] = {
        {"portrait", "a4", figure("0 0 200 400"), {595, 842}, {197.5, 221, 200, 400}},
        {"landscape", "Letter", figure("0 0 400 200"), {612, 792}, {106, 296, 400, 200}},
        {"negative origin", "a4", figure("-100 -50 100 50"), {595, 842}, {197.5, 371, 200, 100}},
        {"wider than the page", "a4", figure("0 0 1190 842"), {595, 842}, {0, 210.5, 595, 421}},
        {"taller than the page", "a4", figure("0 0 300 2000"), {595, 842}, {234.35, 0, 126.3, 842}},
        {"binary preview header",
         "a4",
         withBinaryHeader(figure("0 0 300 150")),
         {595, 842},
         {147.5, 346, 300, 150}},
        {"box at the end",
         "a4",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n"
         "0 0 300 100 rectfill\nshowpage\n%%Trailer\n%%BoundingBox: 0 0 300 100\n%%EOF\n",
         {595, 842},
         {147.5, 371, 300, 100}},
        {"no box: the whole page as it stands",
         "a4",
         "%!PS-Adobe-3.0\n0 0 100 100 rectfill\n",
         {595, 842},
         {0, 742, 100, 100}},
        {"old Mac line ends",
         "a5",
         "%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 10 10 110 60\r%%EndComments\r"
         "10 10 100 50 rectfill\r",
         {420, 595},
         {160, 272.5, 100, 50}},
        {"a page device of its own",
         "a4",
         figure("0 0 200 100", "<< /PageSize [200 100] >> setpagedevice 0 0 200 100 rectfill\n"),
         {595, 842},
         {197.5, 371, 200, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        usePaper(c.paper);
        const Outcome outcome = run(c.eps);
        expectContract(outcome);
        ASSERT_EQ(outcome.status, 0) << outcome.errorLine.toStdString();
        // The image has the paper's proportions, so stretching it over the
        // printer's page distorts nothing.
        EXPECT_NEAR(double(outcome.image.width()) / outcome.image.height(),
                    c.page.width() / c.page.height(), 0.001);
        EXPECT_NEAR(outcome.image.width(), c.page.width() * 300 / 72, 1.0) << "300 dpi";
        expectNear(inkInPoints(outcome.image), c.ink);
    }
}

TEST_F(Eps2JpgScriptTest, withoutAPrinterPaperTheSystemsDefaultIsUsed)
{
    usePaper(QByteArray());
    qputenv("PAPERSIZE", "letter");
    const Outcome outcome = run(figure("0 0 100 100"));
    expectContract(outcome);
    ASSERT_EQ(outcome.status, 0);
    EXPECT_NEAR(double(outcome.image.width()) / outcome.image.height(), 612.0 / 792.0, 0.001);
}

TEST_F(Eps2JpgScriptTest, onlyTheFirstPageIsKept)
{
    const Outcome outcome = run(figure("0 0 200 200", "showpage\n1 0 0 setrgbcolor "
                                                      "0 0 595 842 rectfill\n"));
    expectContract(outcome);
    ASSERT_EQ(outcome.status, 0);
    expectNear(inkInPoints(outcome.image), {197.5, 321, 200, 200});
    EXPECT_EQ(outcome.imageBytes.count("\xFF\xD8\xFF"), 1) << "one JPEG, not one per page";
    const QColor corner = outcome.image.pixelColor(5, 5);
    EXPECT_GT(corner.red() + corner.green() + corner.blue(), 700) << "the second page shows";
}

TEST_F(Eps2JpgScriptTest, inputsThatYieldNoImageFailCleanly)
{
    const struct
    {
        const char *what;
        QByteArray eps;
    } cases[] = {
        {"plain text", "hello world, this is not PostScript\n"},
        {"binary noise", QByteArray(2000, '\x9C')},
        {"empty", QByteArray()},
        {"a PostScript error", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchop\n"},
        {"a damaged binary header", QByteArray("\xC5\xD0\xD3\xC6\x1E\0\0\0\xFF\xFF\xFF\x0F", 12)},
        {"an early quit", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nquit\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(c.eps);
        expectContract(outcome);
        EXPECT_NE(outcome.status, 0);
    }
}

TEST_F(Eps2JpgScriptTest, withNothingStagedTheScriptFailsAndLeavesNothing)
{
    const Outcome outcome = run(QByteArray(), false);
    expectContract(outcome);
    EXPECT_NE(outcome.status, 0);
}

TEST_F(Eps2JpgScriptTest, aFigureThatNeverEndsIsStoppedAtTheTimeLimit)
{
    qputenv("EPS2JPG_TIMEOUT", "2");
    const Outcome outcome = run("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    expectContract(outcome);
    EXPECT_NE(outcome.status, 0);
    EXPECT_TRUE(outcome.errorLine.contains(u"2 seconds"_s)) << outcome.errorLine.toStdString();
}

TEST_F(Eps2JpgScriptTest, aFigureCannotTouchFilesOutsideItsFolder)
{
    const QByteArray victim = QFile::encodeName(outside.filePath(u"victim"_s));
    const QByteArray intruder = QFile::encodeName(outside.filePath(u"intruder"_s));
    const QByteArray programs[] = {
        "(" + intruder + ") (w) file dup (got in) writestring closefile\n",
        "(" + victim + ") deletefile\n",
        "(" + victim + ") (" + intruder + ") renamefile\n",
        "(../escaped) (w) file closefile\n",
    };
    for (const QByteArray &program : programs) {
        SCOPED_TRACE(program.constData());
        const Outcome outcome = run(figure("0 0 100 100", program));
        expectContract(outcome);
        EXPECT_EQ(readFile(outside.filePath(u"victim"_s)), "keep me");
        EXPECT_FALSE(QFile::exists(outside.filePath(u"intruder"_s)));
        EXPECT_FALSE(QFile::exists(root.filePath(u"escaped"_s)));
    }
}

} // namespace
