#include "convert/EpsHeader.h"
#include "convert/ScriptSettings.h"
#include "platform/ChildProcess.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/PdfWriterOptions.h"
#include "support/PdfFacts.h"
#include "support/TestFiles.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A figure away from the origin, with a high-resolution box, a CMYK fill, a
// line in a saturated colour and text in a standard font.
const QByteArray Figure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 128 84\n"
                          "%%HiResBoundingBox: 10.25 20.5 127.75 83.25\n%%EndComments\n"
                          "0.1 0.2 0.3 0.4 setcmykcolor 10.25 20.5 60 30 rectfill\n"
                          "1 0 0 setrgbcolor 12 60 moveto 120 80 lineto stroke\n"
                          "0 setgray /Helvetica findfont 14 scalefont setfont\n"
                          "20 66 moveto (Pressling figure) show\nshowpage\n";
const QSizeF Box(117.5, 62.75);

QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(60000) ? QString::fromUtf8(tool.readAllStandardOutput())
                                       : QString();
}

// The real program, its printer program and script, from a copy of the
// built program folder, with a settings folder of its own: what a user gets
// from `pressling --convert` with the output options.
class OutputOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid() && home.isValid() && work.isValid());
        ASSERT_TRUE(QDir(app.path()).mkpath(u"ps"_s));
        for (const QString &file : QStringList{u"pressling"_s, u"quillmark-pdf-writer"_s} + ShippedScript)
            ASSERT_TRUE(QFile::copy(builtStageDir() + u'/' + file, app.filePath(file)))
                << file.toStdString();
        ASSERT_TRUE(QDir(work.path()).mkpath(u"out"_s));
        ASSERT_TRUE(writeFile(work.filePath(u"figure.eps"_s), Figure));
    }

    // Converts figure.eps with these options; returns the PDF's path, or ""
    // when the program did not succeed.
    QString convert(const QStringList &options)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QString::fromLatin1(IniRegistryStore::RootVariable));
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        process.setProcessEnvironment(environment);
        process.start(app.filePath(u"pressling"_s),
                      QStringList{u"--convert"_s, u"-o"_s, work.filePath(u"out"_s)} + options +
                          QStringList{work.filePath(u"figure.eps"_s)});
        const bool ended = process.waitForFinished(240000);
        EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0)
            << options.join(u' ').toStdString() << ": " << process.readAll().toStdString()
            << process.readAllStandardError().toStdString();
        return ended && process.exitCode() == 0 ? work.filePath(u"out/figure.pdf"_s) : QString();
    }

    IniRegistryStore userKey() const
    {
        return IniRegistryStore(home.filePath(u"config/quillmark-registry"_s));
    }

    QTemporaryDir app, home, work;
};

TEST_F(OutputOptionsTest, figurePagesAreTheFiguresOwnBoxForImagesAndVectors)
{
    const QStringList outputs[] = {{}, {u"--lossless"_s}, {u"--vector"_s}};
    for (const QStringList &output : outputs) {
        SCOPED_TRACE(output.join(u' ').toStdString());
        const PdfFacts pdf =
            PdfFacts::read(convert(QStringList{u"--page"_s, u"figure"_s} + output));
        ASSERT_TRUE(pdf.readable) << pdf.error.toStdString();
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.mediaBox.width(), Box.width(), 1);
        EXPECT_NEAR(pdf.mediaBox.height(), Box.height(), 1);
    }
}

TEST_F(OutputOptionsTest, vectorPagesKeepSearchableTextCmykAndEmbeddedFonts)
{
    const QString pdf = convert({u"--vector"_s});
    ASSERT_FALSE(pdf.isEmpty());

    EXPECT_TRUE(toolOutput(u"pdftotext"_s, {pdf, u"-"_s}).contains(u"Pressling figure"_s));

    // name, type, encoding, then "emb sub uni" as yes or no, then the object.
    const QRegularExpression font(u"\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s);
    QStringList fonts;
    for (const QString &line : toolOutput(u"pdffonts"_s, {pdf}).split(u'\n')) {
        if (const auto match = font.match(line); match.hasMatch())
            fonts.append(match.captured(1));
    }
    EXPECT_EQ(fonts, QStringList{u"yes"_s});

    // The page's drawing, the placed figure's included, uncompressed.
    const QString drawing =
        toolOutput(u"qpdf"_s, {u"--qdf"_s, u"--object-streams=disable"_s, pdf, u"-"_s});
    bool cmyk = false;
    const QRegularExpression fill(u"([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) k\\b"_s);
    for (auto it = fill.globalMatch(drawing); it.hasNext();) {
        const auto match = it.next();
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(match.captured(i + 1).toDouble() - 0.1 * (i + 1)) < 0.01;
        cmyk = cmyk || same;
    }
    EXPECT_TRUE(cmyk) << "the CMYK fill became another colour";
}

TEST_F(OutputOptionsTest, losslessPagesHoldExactlyThePixelsTheScriptRendered)
{
    const QString pdf = convert({u"--page"_s, u"figure"_s, u"--lossless"_s, u"--resolution=150"_s});
    ASSERT_FALSE(pdf.isEmpty());

    // The script on its own, told what the program tells it, draws the reference.
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    ASSERT_TRUE(writeFile(stage.filePath(u"current.eps"_s), Figure));
    QProcess script;
    ScriptSettings told;
    told.options.page = PdfWriterOptions::Page::Figure;
    told.options.compression = PdfWriterOptions::Compression::Lossless;
    told.options.resolution = 150;
    script.setProcessEnvironment(
        withAdditions(told.environment(EpsHeader::read(stage.filePath(u"current.eps"_s)))));
    script.setWorkingDirectory(stage.path());
    script.start(u"sh"_s, {app.filePath(u"ps/eps2jpg.sh"_s)});
    ASSERT_TRUE(script.waitForFinished(120000) && script.exitCode() == 0)
        << script.readAllStandardError().toStdString();
    const QImage rendered =
        QImage(stage.filePath(u"current.png"_s)).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(rendered.isNull());

    const PdfFacts facts = PdfFacts::read(pdf);
    ASSERT_TRUE(facts.readable) << facts.error.toStdString();
    EXPECT_EQ(facts.paintedColourSpace, QByteArray("/DeviceRGB"));
    // White, the CMYK fill, red and black, with no blended edges between
    // them: stored with a palette of two bits.
    EXPECT_TRUE(facts.colourSpace.startsWith("[ /Indexed"));
    EXPECT_EQ(facts.bitsPerComponent, 2);
    ASSERT_EQ(QSize(facts.width, facts.height), rendered.size());
    const qsizetype row = qsizetype(facts.width) * 3;
    ASSERT_EQ(facts.pixels.size(), row * facts.height);
    int wrongRows = 0;
    for (int y = 0; y < facts.height; ++y) {
        const QByteArrayView drawn(reinterpret_cast<const char *>(rendered.constScanLine(y)), row);
        wrongRows += QByteArrayView(facts.pixels).sliced(y * row, row) != drawn;
    }
    EXPECT_EQ(wrongRows, 0);
}

TEST_F(OutputOptionsTest, theCommandLinesOptionsApplyToThatRunOnly)
{
    IniRegistryStore key = userKey();
    ASSERT_EQ(PdfWriterOptions().write(key), QString());
    ASSERT_EQ(key.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"letter"_s),
              QString());
    const QString keyFile = key.fileOf(PdfWriterKey::KeyPath);
    const QByteArray stored = readFile(keyFile);
    ASSERT_FALSE(stored.isEmpty());

    const PdfFacts figure = PdfFacts::read(convert(
        {u"--page"_s, u"figure"_s, u"--vector"_s, u"--lossless"_s, u"--resolution"_s, u"150"_s}));
    EXPECT_NEAR(figure.mediaBox.width(), Box.width(), 1);
    EXPECT_TRUE(figure.filter.isEmpty())
        << "an image where the figure should be: " << figure.filter.toStdString();
    EXPECT_EQ(readFile(keyFile), stored);

    // The next run without options makes the default page on the stored paper.
    const PdfFacts plain = PdfFacts::read(convert({}));
    ASSERT_TRUE(plain.readable) << plain.error.toStdString();
    EXPECT_EQ(plain.mediaBox, QSizeF(612, 792));
    EXPECT_EQ(plain.filter, QByteArray("/DCTDecode"));
    EXPECT_EQ(plain.width, 2550); // 8.5 inches at 300 dpi
}

} // namespace
