// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/EpsHeader.h"
#include "convert/ScriptSettings.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PdfWriterOptions.h"
#include "platform/ChildProcess.h"
#include "support/PdfFacts.h"
#include "support/TestFiles.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <QColor>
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
// The same figure painted in RGB only.
const QByteArray RgbFigure =
    QByteArray(Figure).replace("0.1 0.2 0.3 0.4 setcmykcolor", "0.5 0.4 0.3 setrgbcolor");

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
        for (const QString &file :
             QStringList{u"pressling"_s, u"quillmark-pdf-writer"_s} + ShippedScript)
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
    ASSERT_TRUE(writeFile(work.filePath(u"figure.eps"_s), RgbFigure));
    const QString pdf = convert({u"--page"_s, u"figure"_s, u"--lossless"_s, u"--resolution=150"_s});
    ASSERT_FALSE(pdf.isEmpty());

    // The script on its own, told what the program tells it, draws the reference.
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    ASSERT_TRUE(writeFile(stage.filePath(u"current.eps"_s), RgbFigure));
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
    // White, the fill, red and black, with no blended edges between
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

// Ink on a page rendered by pdftoppm, as a viewer shows it: the sum over the
// pixels of their darkness, in square points. It does not depend on
// margins, so a paper page and a figure page compare.
double inkOf(const QString &pdf, int dpi, bool smooth)
{
    QTemporaryDir out;
    QProcess render;
    render.start(
        u"pdftoppm"_s,
        QStringList{u"-r"_s, QString::number(dpi), u"-gray"_s} +
            (smooth ? QStringList() : QStringList{u"-aa"_s, u"no"_s, u"-aaVector"_s, u"no"_s}) +
            QStringList{pdf, out.filePath(u"page"_s)});
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return -1;
    const QImage page(out.filePath(u"page-1.pgm"_s));
    double ink = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            ink += 255 - line[x];
    }
    return ink / 255 * (72.0 / dpi) * (72.0 / dpi);
}

// The colour pdftoppm shows at `at`, in points from the bottom-left corner
// of a page whose box is `page`, as 8-bit RGB; -1 each when not rendered.
std::array<int, 3> colourAt(const QString &pdf, QSizeF page, QPointF at)
{
    const int dpi = 36;
    QTemporaryDir out;
    QProcess render;
    render.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), pdf, out.filePath(u"page"_s)});
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {-1, -1, -1};
    const QImage image(out.filePath(u"page-1.ppm"_s));
    const QPoint pixel(int(at.x() * dpi / 72), int((page.height() - at.y()) * dpi / 72));
    if (!image.valid(pixel))
        return {-1, -1, -1};
    const QColor colour = image.pixelColor(pixel);
    return {colour.red(), colour.green(), colour.blue()};
}

TEST_F(OutputOptionsTest, everyPageMatchesGhostscriptsOwnVectorPageAndDescribesItself)
{
    // Each draws ink outside its box too, which no page may show.
    const QByteArray outside = "1 0 0 setrgbcolor -40 -40 500 30 rectfill\n";
    const struct
    {
        const char *name;
        QByteArray body;
        QSizeF box; // from its header
        bool titled;
        // It paints in CMYK: image pages are CMYK too, so a viewer turns
        // them into screen colours as it does the vector page.
        bool cmyk = false;
        // Beyond the mode's tolerance: the measured gaps that settings do not
        // close. Dotted hairlines on paper lose or gain a pixel per dash by
        // where the dashes fall (-8% measured); small glyphs take JPEG's
        // ringing and Ghostscript's own glyph shapes (+17%).
        double slack = 0;
    } figures[] = {
        {"line art with hairlines",
         "%%HiResBoundingBox: 0 0 144 72.5\n%%Title: (Hairlines \\(axes\\))\n%%Creator: plot 2\n"
         "%%EndComments\n" +
             outside +
             "0 setgray 0 setlinewidth 10 10 moveto 134 10 lineto 10 10 moveto 10 62 lineto "
             "stroke 0.1 setlinewidth 0 1 8 { 16 mul 12 add 12 moveto 0 40 rlineto } for stroke "
             "10 40 moveto 134 40 lineto [0.4 1.6] 0 setdash stroke showpage\n",
         {144, 72.5},
         true,
         false,
         0.07},
        {"a barcode",
         "%%Title: EAN\n%%EndComments\n" + outside +
             "0 1 29 { dup 3.3 mul 10.37 add 5 2 index 3 mod 1 add 0.93543 mul 50 rectfill pop }"
             " for showpage\n",
         {120, 60},
         true},
        {"small text",
         "%%EndComments\n" + outside +
             "/Helvetica findfont 6 scalefont setfont 4 20 moveto (Six point Helvetica) show "
             "/Times-Roman findfont 8 scalefont setfont 4 8 moveto (Eight point Times) show "
             "showpage\n",
         {120, 60},
         false,
         false,
         0.10},
        {"CMYK patches",
         "%%EndComments\n" + outside +
             "0 .7 .85 0 setcmykcolor 0 0 60 60 rectfill .1 .9 .3 .2 setcmykcolor 60 0 60 60 "
             "rectfill showpage\n",
         {120, 60},
         false,
         true},
        {"a placed photo",
         "%%EndComments\n" + outside +
             "gsave 0 0 translate 120 60 scale 8 4 8 [8 0 0 -4 0 4] "
             "{<102030405060708090a0b0c0d0e0f0ff f0e0d0c0b0a09080706050403020100f>} false 1 "
             "colorimage grestore showpage\n",
         {120, 60},
         false},
    };
    const struct
    {
        const char *name;
        QStringList options;
        bool figurePage, smooth, image;
        // How far its ink may be from the vector page's. JPEG's ringing
        // around edges is clipped at white, so it only ever darkens: small
        // text and hairlines come out up to a tenth darker.
        double tolerance;
    } modes[] = {
        {"JPEG figure", {u"--page"_s, u"figure"_s}, true, true, true, 0.10},
        {"JPEG paper", {u"--page"_s, u"paper"_s}, false, true, true, 0.10},
        {"lossless figure", {u"--page"_s, u"figure"_s, u"--lossless"_s}, true, false, true, 0.03},
        {"lossless paper", {u"--page"_s, u"paper"_s, u"--lossless"_s}, false, false, true, 0.03},
        {"vector figure", {u"--page"_s, u"figure"_s, u"--vector"_s}, true, true, false, 0.03},
        {"vector paper", {u"--page"_s, u"paper"_s, u"--vector"_s}, false, true, false, 0.03},
    };
    const int dpi = 300;
    for (const auto &figure : figures) {
        SCOPED_TRACE(figure.name);
        const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " +
                               QByteArray::number(std::ceil(figure.box.width())) + ' ' +
                               QByteArray::number(std::ceil(figure.box.height())) + '\n' +
                               figure.body;
        ASSERT_TRUE(writeFile(work.filePath(u"figure.eps"_s), eps));
        // The reference: Ghostscript's own vector page of the figure's box.
        const QString reference = work.filePath(u"reference.pdf"_s);
        QProcess gs;
        gs.start(u"gs"_s, {u"-q"_s, u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s, u"-dEPSCrop"_s,
                           u"-sDEVICE=pdfwrite"_s, u"-sOutputFile="_s + reference,
                           work.filePath(u"figure.eps"_s)});
        ASSERT_TRUE(gs.waitForFinished(60000) && gs.exitCode() == 0);
        for (const auto &mode : modes) {
            SCOPED_TRACE(mode.name);
            const QString pdf = convert(mode.options + QStringList{u"--resolution=300"_s});
            const PdfFacts facts = PdfFacts::read(pdf);
            ASSERT_TRUE(facts.readable) << facts.error.toStdString();
            const QSizeF page = mode.figurePage ? figure.box : QSizeF(595, 842);
            EXPECT_NEAR(facts.mediaBox.width(), page.width(), 0.01);
            EXPECT_NEAR(facts.mediaBox.height(), page.height(), 0.01);

            const double ink = inkOf(pdf, dpi, mode.smooth);
            const double expected = inkOf(reference, dpi, mode.smooth);
            EXPECT_NEAR(ink, expected,
                        expected * (mode.tolerance + (mode.image ? figure.slack : 0)))
                << ink << " against " << expected;
            if (mode.image) {
                EXPECT_EQ(facts.paintedColourSpace == "/DeviceCMYK", figure.cmyk)
                    << facts.paintedColourSpace.toStdString();
            }
            if (figure.cmyk) {
                // Each patch's middle, where no edge is near, in the colour
                // the vector page shows: Ghostscript's own conversion to RGB
                // was 20 units away.
                const QPointF offset((page.width() - figure.box.width()) / 2,
                                     (page.height() - figure.box.height()) / 2);
                for (const QPointF patch : {QPointF(30, 30), QPointF(90, 30)}) {
                    const auto shown = colourAt(pdf, page, offset + patch);
                    const auto wanted = colourAt(reference, figure.box, patch);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(shown[i], wanted[i], 4)
                            << "patch at " << patch.x() << ": " << shown[0] << ',' << shown[1]
                            << ',' << shown[2] << " against " << wanted[0] << ',' << wanted[1]
                            << ',' << wanted[2];
                }
            }

            const QString info = toolOutput(u"pdfinfo"_s, {pdf});
            EXPECT_TRUE(info.contains(
                figure.titled ? QRegularExpression(u"Title: +(Hairlines \\(axes\\)|EAN)\n"_s)
                              : QRegularExpression(u"Title: +figure.eps\n"_s)))
                << info.toStdString();
            EXPECT_EQ(info.contains(u"Creator: "_s), figure.titled && figure.name[0] == 'l');
            EXPECT_TRUE(info.contains(
                QRegularExpression(u"Producer: +Pressling "_s + u"" PRESSLING_VERSION "\n"_s)));
            EXPECT_TRUE(info.contains(u"CreationDate:"_s));
            EXPECT_TRUE(toolOutput(u"pdfinfo"_s, {u"-meta"_s, pdf}).contains(u"<dc:title>"_s));
        }
    }
}
