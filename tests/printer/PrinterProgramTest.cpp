// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PrintJobDescription.h"
#include "printer/WindowsEntryPoints.h"
#include "support/PdfFacts.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "support/Wait.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoro/QCoroProcess>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// What a finished child left: its exit code and everything it wrote to standard error.
struct Ran
{
    int status = -1; // -1 when the program did not end normally
    QString complaint;
};

// Starts the program with the given environment and no standard input channel, waiting at most two
// minutes without blocking the event loop; status stays -1 when the program failed to start,
// crashed, was killed or still ran at the timeout, so tests can tell those from an exit code.
QCoro::Task<Ran> run(QString program, QStringList arguments, QProcessEnvironment environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start(QIODevice::ReadOnly);
    // If start failed the process is already not running and there is nothing to wait for.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(std::chrono::minutes(2));
    Ran ran;
    // The state check keeps a process still running after the timeout from reporting an exit code.
    if (process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning)
        ran.status = process.exitCode();
    ran.complaint = QString::fromLocal8Bit(process.readAllStandardError());
    co_return ran;
}

// Returns 0 when the path cannot be stat'ed, so a missing file differs from any real inode.
ino_t inodeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A missing or unreadable file gives an empty array rather than an error.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The data of a PNG's IDAT chunks, joined: its compressed rows.
QByteArray compressedRowsOf(const QByteArray &png)
{
    QByteArray rows;
    // Skips the 8-byte PNG signature; each chunk is a 4-byte big-endian length, a 4-byte type, its
    // data and a 4-byte CRC, hence 12 plus the length. A 100-byte IDAT at offset 33 adds bytes 41
    // to 140 and moves to 145; a chunk whose header would run past the end stops the loop.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            rows += png.mid(at + 8, length);
        at += 12 + qsizetype(length);
    }
    return rows;
}

// The JPEG without the segments of `marker` whose data begins with `tag`.
QByteArray withoutSegments(const QByteArray &jpeg, char marker, const QByteArray &tag)
{
    // The first two bytes, the start-of-image marker, are always kept.
    QByteArray kept = jpeg.first(2);
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        // Each segment is 0xFF, a marker code and a big-endian length that counts itself but not
        // the two marker bytes.
        const auto length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        // At the start-of-scan marker the entropy-coded data follows with no length, so the rest
        // is copied whole.
        if (jpeg[at + 1] == char(0xDA))
            return kept + jpeg.sliced(at);
        // Only segments of the given marker whose data starts with tag are dropped; every other
        // segment is copied with its marker.
        if (jpeg[at + 1] != marker || jpeg.mid(at + 4, tag.size()) != tag)
            kept += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return kept;
}

// The JPEG without its APP2 "ICC_PROFILE" segments: what a PDF of a CMYK
// JPEG carries.
QByteArray withoutProfile(const QByteArray &jpeg)
{
    // The length 12 keeps the terminating zero byte, so only segments tagged exactly ICC_PROFILE
    // followed by NUL match.
    return withoutSegments(jpeg, char(0xE2), QByteArray("ICC_PROFILE", 12));
}

// The dates a PDF gives for itself: its information dictionary's creation
// and modification dates, and the XMP's three.
struct PdfDates
{
    QStringList info;
    QStringList xmp;
};

// Collects the information dictionary's two dates as UTF-8 and every xmp:...Date element of the
// metadata stream; a date that is not a string, or no metadata stream, just leaves its list
// shorter, which the date test counts.
PdfDates datesOf(const QString &path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    PdfDates dates;
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    for (const char *key : {"/CreationDate", "/ModDate"})
        if (QPDFObjectHandle date = info.getKey(key); date.isString())
            dates.info.append(QString::fromStdString(date.getUTF8Value()));
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (metadata.isStream()) {
        const auto data = metadata.getStreamData(qpdf_dl_all);
        const QString xmp = QString::fromUtf8(reinterpret_cast<const char *>(data->getBuffer()),
                                              qsizetype(data->getSize()));
        // Matches CreateDate, ModifyDate and MetadataDate alike, capturing the text up to the next
        // tag.
        static const QRegularExpression element(u"<xmp:\\w+Date>([^<]*)<"_s);
        for (const auto &match : element.globalMatch(xmp))
            dates.xmp.append(match.captured(1));
    }
    return dates;
}

class PrinterProgramTest : public ::testing::Test
{
protected:
    // The children get the system environment with the configuration home and the registry root
    // moved into the private folder, so no test reads or writes the user's keys. createKey must
    // come before handshake's writes; the default handshake has each job write the output path on
    // A4 without asking.
    PrinterProgramTest()
    {
        // The printer must follow the private folder, not the configuration's.
        environment.insert(u"XDG_CONFIG_HOME"_s, folder.filePath(u"config"_s));
        environment.insert(QString::fromLatin1(IniRegistryStore::RootVariable),
                           folder.filePath(u"registry"_s));
        store.createKey(PdfWriterKey::KeyPath);
        handshake(output, u"1"_s, u"a4"_s);
    }

    void SetUp() override
    {
        // Checked in SetUp because a fatal assertion cannot end a test from inside the
        // constructor.
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "no printer program at " << program.toStdString() << " (PRESSLING_STAGE_DIR)";
    }

    // The three values set before a job: where to write, whether to skip the save dialog ("1"
    // skips, "0" asks), and the paper name.
    void handshake(const QString &outputFile, const QString &bypass, const QString &paper)
    {
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::OutputFile, outputFile);
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::BypassSaveAs, bypass);
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, paper);
    }

    QString placeImage(const QByteArray &bytes, const QString &name = u"page.jpg"_s)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(TestImages::write(path, bytes));
        return path;
    }

    // Runs in the fixture's environment as it is at the call, so a change made earlier in a test
    // applies to every later print.
    Ran print(const QStringList &arguments) { return finish(run(program, arguments, environment)); }

    // Runs the program as Pressling does, the job on its standard input.
    Ran printJob(const PrintJobDescription &job)
    {
        // The job goes to a file that the shell makes standard input, since run opens no input
        // channel; $0 and $1 carry the program and the file so neither path is parsed by the
        // shell.
        const QString path = placeImage(job.write(), u"job"_s);
        return finish(
            run(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" < \"$1\""_s, program, path}, environment));
    }

    // Runs Ghostscript's PostScript `program` into the file `name` of the test's folder.
    QString ghostscript(const QString &name, const QStringList &options, const QString &program)
    {
        const QString path = folder.filePath(name);
        // Ghostscript runs in the system environment, not the test's; a failure is recorded but
        // the path is still returned, so the caller's read then finds nothing.
        const Ran ran = finish(run(u"gs"_s,
                                   QStringList{u"-q"_s, u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s,
                                               u"-sOutputFile="_s + path} +
                                       options + QStringList{u"-c"_s, program},
                                   QProcessEnvironment::systemEnvironment()));
        EXPECT_EQ(ran.status, 0) << ran.complaint.toStdString();
        return path;
    }

    // A CMYK JPEG as Adobe's programs write it (inverted, with the Adobe
    // marker), made by Ghostscript: the left half cyan, the right half white.
    QByteArray cmykJpeg()
    {
        // 72 x 36 points at 20 dots per inch is 20 x 10 pixels, the left 36 points painted full
        // cyan.
        return contentsOf(ghostscript(u"cmyk.jpg"_s,
                                      {u"-sDEVICE=jpegcmyk"_s, u"-r20"_s,
                                       u"-dDEVICEWIDTHPOINTS=72"_s, u"-dDEVICEHEIGHTPOINTS=36"_s},
                                      u"1 0 0 0 setcmykcolor 0 0 36 36 rectfill showpage"_s));
    }

    // The same picture as most other programs write a CMYK JPEG: its values
    // as they are, with no Adobe marker. Ghostscript stores the inverse of
    // what is painted, so the inverse is painted and the marker taken out.
    QByteArray plainCmykJpeg()
    {
        const QByteArray inverted = contentsOf(ghostscript(
            u"plain.jpg"_s,
            {u"-sDEVICE=jpegcmyk"_s, u"-r20"_s, u"-dDEVICEWIDTHPOINTS=72"_s,
             u"-dDEVICEHEIGHTPOINTS=36"_s},
            u"0 1 1 1 setcmykcolor 0 0 36 36 rectfill 1 1 1 1 setcmykcolor 36 0 36 36 rectfill "
            u"showpage"_s));
        // Since jpegcmyk stores the inverse of what is painted, painting 0 1 1 1 and 1 1 1 1
        // leaves stored values of cyan and white; the profile and the APP14 segment with the named
        // tag are then dropped.
        return withoutSegments(withoutProfile(inverted), char(0xEE), "Adobe");
    }

    // A one-page PDF of 200 x 100 points with a line of text, as Ghostscript
    // distils a figure; `marks` go before the page is drawn.
    QString figurePdf(const QString &name, const QString &marks = QString())
    {
        // FIXEDMEDIA keeps the 200 x 100 page whatever the marks set, such as a crop box; the text
        // lets later checks find it in the PDF.
        return ghostscript(name,
                           {u"-sDEVICE=pdfwrite"_s, u"-dDEVICEWIDTHPOINTS=200"_s,
                            u"-dDEVICEHEIGHTPOINTS=100"_s, u"-dFIXEDMEDIA"_s},
                           marks + u" /Helvetica findfont 20 scalefont setfont 20 45 moveto "
                                   u"(Quillmark figure) show showpage"_s);
    }

    // Members are built in declaration order: folder first, since store, outputFolder and the
    // constructor's environment paths all use it, and outputFolder before output.
    QTemporaryDir folder;
    QString program = qEnvironmentVariable("PRESSLING_STAGE_DIR") + u"/quillmark-pdf-writer"_s;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    IniRegistryStore store{folder.filePath(u"registry"_s)};
    // The out folder is made here so each test's output path has an existing parent.
    QString outputFolder = [this] {
        QDir().mkpath(folder.filePath(u"out"_s));
        return folder.filePath(u"out"_s);
    }();
    QString output = outputFolder + u"/chart.pdf"_s;
};

TEST_F(PrinterProgramTest, aJpegGoesIntoThePdfByteForByte)
{
    // The CMYK row prints a JPEG already stripped of its profile, so the embedded bytes can equal
    // the input; its decode pairs of 1, 0 invert all four channels, while grey and colour keep the
    // default decode.
    const struct
    {
        const char *kind;
        QByteArray jpeg;
        QByteArray colourSpace;
        QList<double> decode;
    } table[] = {
        {"grey", TestImages::jpeg({30, 20}, Qt::gray, true), "/DeviceGray", {}},
        {"colour", TestImages::jpeg({30, 20}, Qt::darkGreen), "/DeviceRGB", {}},
        {"cmyk", withoutProfile(cmykJpeg()), "/DeviceCMYK", {1, 0, 1, 0, 1, 0, 1, 0}},
    };
    for (const auto &row : table) {
        const Ran ran = print({u"--image"_s, placeImage(row.jpeg)});
        ASSERT_EQ(ran.status, 0) << row.kind << ": " << ran.complaint.toStdString();
        // Every row writes the same output path, read back before the next row replaces it.
        const PdfFacts pdf = PdfFacts::read(output);
        ASSERT_TRUE(pdf.readable) << row.kind << ": " << pdf.error.toStdString();
        EXPECT_EQ(pdf.pages, 1) << row.kind;
        EXPECT_EQ(pdf.filter, QByteArray("/DCTDecode")) << row.kind;
        EXPECT_EQ(pdf.paintedColourSpace, row.colourSpace) << row.kind;
        EXPECT_EQ(pdf.decode, row.decode) << row.kind;
        // The image stream's undecoded data must be the input file's bytes, not a re-encoding.
        EXPECT_PRED_FORMAT2(sameBytes, pdf.rawData, row.jpeg) << row.kind;
    }
}

TEST_F(PrinterProgramTest, aCmykJpegShowsItsColoursNotTheirInverseWithoutItsProfile)
{
    // The file as Ghostscript wrote it, profile included; the assertion makes sure there is a
    // profile to leave out.
    const QByteArray adobe = cmykJpeg();
    ASSERT_TRUE(adobe.contains("ICC_PROFILE"));
    const QByteArray plain = plainCmykJpeg();
    // Makes sure the marker segment really was removed from the plain variant.
    ASSERT_FALSE(plain.contains("Adobe"));
    const struct
    {
        const char *kind;
        QByteArray jpeg;
        QList<double> decode;
    } table[] = {
        {"with Adobe's marker, inverted", adobe, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"without a marker, as it is", plain, {}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.kind);
        ASSERT_EQ(print({u"--image"_s, placeImage(row.jpeg)}).status, 0);
        // Ghostscript's CMYK profile, five times the picture, is left out;
        // the picture itself is the file's.
        const PdfFacts facts = PdfFacts::read(output);
        ASSERT_TRUE(facts.readable) << facts.error.toStdString();
        EXPECT_EQ(facts.colourSpace, QByteArray("/DeviceCMYK"));
        EXPECT_EQ(facts.decode, row.decode);
        EXPECT_PRED_FORMAT2(sameBytes, facts.rawData, withoutProfile(row.jpeg));
        // The embedded data must be more than 100000 bytes smaller than the file with its profile,
        // showing the profile did not go in.
        EXPECT_LT(facts.rawData.size(), adobe.size() - 100000);

        const QString rendered = folder.filePath(u"rendered.ppm"_s);
        // The PDF is rendered at 10 dots per inch to check the colours a viewer shows, not just
        // the stored bytes.
        const Ran ran =
            finish(run(u"gs"_s,
                       {u"-q"_s, u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s, u"-sDEVICE=ppmraw"_s,
                        u"-r10"_s, u"-sOutputFile="_s + rendered, output},
                       QProcessEnvironment::systemEnvironment()));
        ASSERT_EQ(ran.status, 0) << ran.complaint.toStdString();
        const QImage page(rendered);
        ASSERT_FALSE(page.isNull());
        // A quarter and three quarters across fall inside the cyan and white halves; cyan needs
        // little red and much green and blue, white all three high.
        const QColor cyan = page.pixelColor(page.width() / 4, page.height() / 2);
        const QColor white = page.pixelColor(page.width() * 3 / 4, page.height() / 2);
        EXPECT_LT(cyan.red(), 100) << cyan.name().toStdString();
        EXPECT_GT(cyan.green(), 120) << cyan.name().toStdString();
        EXPECT_GT(cyan.blue(), 180) << cyan.name().toStdString();
        EXPECT_GT(white.red(), 230) << white.name().toStdString();
        EXPECT_GT(white.green(), 230) << white.name().toStdString();
        EXPECT_GT(white.blue(), 230) << white.name().toStdString();
    }
}

// SOURCE_DATE_EPOCH, when set, is the moment every date of the PDF gives,
// so a build of documents is the same each time; without it the PDF is
// dated when it was made.
TEST_F(PrinterProgramTest, thePdfsDatesAreSourceDateEpochWhenSetAndNowOtherwise)
{
    const QString image = placeImage(TestImages::jpeg({30, 20}, Qt::gray, true));
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "SOURCE_DATE_EPOCH=1700000000" : "no SOURCE_DATE_EPOCH");
        // Removed on every pass so the unset pass does not inherit the value from the set pass.
        environment.remove(u"SOURCE_DATE_EPOCH"_s);
        if (set)
            environment.insert(u"SOURCE_DATE_EPOCH"_s, u"1700000000"_s);
        ASSERT_EQ(print({u"--image"_s, image}).status, 0);
        const QDateTime expected = set ? QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)
                                       : QDateTime::currentDateTimeUtc();
        // Set dates must match to the second; unset ones need only fall within a day either way of
        // now.
        const qint64 slack = set ? 0 : 24 * 3600;
        const PdfDates dates = datesOf(output);
        EXPECT_EQ(dates.info.size(), 2) << "CreationDate and ModDate";
        EXPECT_EQ(dates.xmp.size(), 3) << "CreateDate, ModifyDate and MetadataDate";
        for (const QString &text : dates.info) {
            // The information dictionary's form is D:, fourteen digits and Z; fromString yields
            // local time, so the spec is set to UTC before comparing.
            QDateTime date = QDateTime::fromString(text, u"'D:'yyyyMMddHHmmss'Z'"_s);
            date.setTimeSpec(Qt::UTC);
            EXPECT_TRUE(date.isValid() && std::llabs(date.secsTo(expected)) <= slack)
                << text.toStdString();
        }
        for (const QString &text : dates.xmp) {
            // XMP dates are ISO 8601 and carry their own offset.
            const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
            EXPECT_TRUE(date.isValid() && std::llabs(date.secsTo(expected)) <= slack)
                << text.toStdString();
        }
    }
}

TEST_F(PrinterProgramTest, anyOtherImageIsEmbeddedLosslessly)
{
    // 17 x 9 grey pixels ramp by 15 per column, 0 to 240, so each row holds many values.
    QImage grey(17, 9, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 15, x * 15, x * 15));
    const struct
    {
        const char *kind;
        QImage image;
        QImage::Format samples;
        QByteArray colourSpace;
    } table[] = {
        {"colour", QImage::fromData(TestImages::png({37, 23})), QImage::Format_RGB888,
         "/DeviceRGB"},
        {"grey", grey, QImage::Format_Grayscale8, "/DeviceGray"},
    };
    for (const auto &row : table) {
        const QString path = folder.filePath(u"page.png"_s);
        ASSERT_TRUE(row.image.save(path, "PNG"));
        const Ran ran = print({u"--image"_s, path});
        ASSERT_EQ(ran.status, 0) << row.kind << ": " << ran.complaint.toStdString();
        const PdfFacts pdf = PdfFacts::read(output);
        ASSERT_TRUE(pdf.readable) << row.kind;
        EXPECT_EQ(pdf.filter, QByteArray("/FlateDecode")) << row.kind;
        EXPECT_EQ(pdf.paintedColourSpace, row.colourSpace) << row.kind;
        EXPECT_EQ(pdf.width, row.image.width());
        EXPECT_EQ(pdf.height, row.image.height());

        const QImage expected = row.image.convertToFormat(row.samples);
        QByteArray samples;
        // Only width times sample bytes are taken per row: QImage pads scanlines to four bytes, so
        // 17 grey pixels take 20 and 37 RGB pixels 112, and the padding must stay out of the
        // comparison.
        const int rowBytes = expected.width() * (row.samples == QImage::Format_RGB888 ? 3 : 1);
        for (int y = 0; y < expected.height(); ++y)
            samples.append(reinterpret_cast<const char *>(expected.constScanLine(y)), rowBytes);
        EXPECT_PRED_FORMAT2(sameBytes, pdf.pixels, samples) << row.kind;
    }
}

TEST_F(PrinterProgramTest, aCmykPamKeepsItsInkAmountsWithoutLoss)
{
    // No ink and full ink on every plate among them.
    const auto inks = [](int width, int height) {
        QByteArray samples;
        for (int p = 0; p < width * height; ++p) {
            // Pixel 0 gives cyan 255 and black 0, pixel 1 no ink on any plate; from pixel 2 on,
            // cyan and magenta follow p, so no two of those pixels share all four values.
            const int ink = p == 0 ? 255 : p == 1 ? 0 : p;
            samples.append(char(ink & 0xFF)).append(char(ink >> 8)).append(char(ink * 7 & 0xFF));
            samples.append(char(p == 1 ? 0 : 255 - (ink & 0xFF)));
        }
        return samples;
    };
    // 15 pixels give at most 15 colours, which become a palette over CMYK; 300 pixels give more
    // than 256 colours, so the samples stay plain CMYK.
    const struct
    {
        const char *kind;
        QSize size;
        QByteArray colourSpace;
    } table[] = {
        {"few colours", {5, 3}, "[ /Indexed /DeviceCMYK"},
        {"many colours", {20, 15}, "/DeviceCMYK"},
    };
    for (const auto &row : table) {
        const QByteArray samples = inks(row.size.width(), row.size.height());
        // A PAM header for 4 bytes per pixel of tuple type CMYK, then the samples in row order.
        const QByteArray pam = "P7\nWIDTH " + QByteArray::number(row.size.width()) + "\nHEIGHT " +
                               QByteArray::number(row.size.height()) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" + samples;
        ASSERT_EQ(print({u"--image"_s, placeImage(pam, u"page.pam"_s)}).status, 0) << row.kind;
        const PdfFacts facts = PdfFacts::read(output);
        ASSERT_TRUE(facts.readable) << row.kind << ": " << facts.error.toStdString();
        EXPECT_EQ(facts.filter, QByteArray("/FlateDecode")) << row.kind;
        EXPECT_TRUE(facts.colourSpace.startsWith(row.colourSpace))
            << row.kind << ": " << facts.colourSpace.toStdString();
        EXPECT_EQ(facts.paintedColourSpace, QByteArray("/DeviceCMYK")) << row.kind;
        EXPECT_TRUE(facts.decode.isEmpty()) << row.kind; // ink amounts, not inverted
        EXPECT_EQ(QSize(facts.width, facts.height), row.size) << row.kind;
        // The decoded samples, through a palette or not, must equal the written ink amounts.
        EXPECT_PRED_FORMAT2(sameBytes, facts.pixels, samples) << row.kind;
    }
}

TEST_F(PrinterProgramTest, fewColoursBecomeAPaletteOfTheFewestBitsManyStayRgb)
{
    const struct
    {
        int colours;
        int bits; // 0: no palette
    } table[] = {{2, 1}, {3, 2}, {16, 4}, {256, 8}, {257, 0}};
    for (const auto &row : table) {
        // One column per colour.
        QImage image(row.colours, 3, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, x / 256 * 100, 7));
        const QString path = folder.filePath(u"page.png"_s);
        ASSERT_TRUE(image.save(path, "PNG"));
        const Ran ran = print({u"--image"_s, path});
        ASSERT_EQ(ran.status, 0) << row.colours << ": " << ran.complaint.toStdString();

        const PdfFacts pdf = PdfFacts::read(output);
        const QImage expected = image.convertToFormat(QImage::Format_RGB888);
        QByteArray samples;
        for (int y = 0; y < expected.height(); ++y)
            samples.append(reinterpret_cast<const char *>(expected.constScanLine(y)),
                           expected.width() * 3);
        // Whatever the colour space, the decoded samples equal the PNG's pixels.
        EXPECT_PRED_FORMAT2(sameBytes, pdf.pixels, samples) << row.colours;
        if (row.bits) {
            EXPECT_TRUE(pdf.colourSpace.startsWith("[ /Indexed /DeviceRGB")) << row.colours;
            EXPECT_EQ(pdf.bitsPerComponent, row.bits) << row.colours;
        } else {
            EXPECT_EQ(pdf.colourSpace, QByteArray("/DeviceRGB"));
            // Never more room than the PNG's own compressed rows take.
            EXPECT_LE(pdf.rawData.size(), compressedRowsOf(contentsOf(path)).size());
        }
    }
    // A page too large to be worth compressing again keeps them as they are.
    const QString large = placeImage(TestImages::png({2400, 2400}), u"large.png"_s);
    ASSERT_EQ(print({u"--image"_s, large}).status, 0);
    // The stream's undecoded data must be the PNG's IDAT data joined, byte for byte.
    EXPECT_PRED_FORMAT2(sameBytes, PdfFacts::read(output).rawData,
                        compressedRowsOf(contentsOf(large)));
}

TEST_F(PrinterProgramTest, transparencyIsLaidOverWhitePaper)
{
    // One transparent black pixel beside one opaque red one.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(200, 0, 0, 255));
    const QString path = folder.filePath(u"page.png"_s);
    ASSERT_TRUE(image.save(path, "PNG"));
    ASSERT_EQ(print({u"--image"_s, path}).status, 0);
    const PdfFacts pdf = PdfFacts::read(output);
    EXPECT_EQ(pdf.paintedColourSpace, QByteArray("/DeviceRGB"));
    // The transparent pixel becomes white paper (ff ff ff) and the opaque one keeps red 200 (c8);
    // no alpha remains.
    EXPECT_EQ(pdf.pixels, QByteArray("\xff\xff\xff\xc8\x00\x00", 6));
}

TEST_F(PrinterProgramTest, theImageFillsThePaperOrTheGivenRectangle)
{
    const QString landscape = placeImage(TestImages::jpeg({300, 100}));

    // Letter is 612 x 792 points; with no rectangle the image is stretched over the whole page,
    // its 3:1 shape ignored.
    handshake(output, u"1"_s, u"letter"_s);
    ASSERT_EQ(print({u"--image"_s, landscape}).status, 0);
    PdfFacts pdf = PdfFacts::read(output);
    EXPECT_EQ(pdf.mediaBox, QSizeF(612, 792));
    EXPECT_EQ(pdf.imageMatrix, (QList<double>{612, 0, 0, 792, 0, 0}));

    handshake(output, u"1"_s, u"a4"_s);
    // The rectangle is x and y from the top left, then width and height, in points.
    ASSERT_EQ(print({u"--image"_s, landscape, u"--rect"_s, u"10,20,100,50.5"_s}).status, 0);
    pdf = PdfFacts::read(output);
    EXPECT_EQ(pdf.mediaBox, QSizeF(595, 842));
    // PDF places from the bottom: 842 - 20 - 50.5.
    EXPECT_EQ(pdf.imageMatrix, (QList<double>{100, 0, 0, 50.5, 10, 771.5}));
}

TEST_F(PrinterProgramTest, aFigurePageTakesTheJobsOwnSizeWhateverTheRectangle)
{
    // A figure page takes pixels / resolution * 72 points: 300 x 150 at 150 gives 144 x 72, and 50
    // x 100 at 200 gives 18 x 36.
    const QString jpeg = placeImage(TestImages::jpeg({300, 150}));
    const QString png = placeImage(TestImages::png({50, 100}), u"page.png"_s);
    // The crop box [10 10 110 60] makes a 100 x 50 page, so the form is drawn shifted by -10, -10.
    const QString cropped =
        figurePdf(u"cropped.pdf"_s, u"[/CropBox [10 10 110 60] /PAGE pdfmark"_s);
    const struct
    {
        QString job;
        QString resolution;
        QSizeF page;
        QList<double> matrix;
    } table[] = {
        {jpeg, u"150"_s, {144, 72}, {144, 0, 0, 72, 0, 0}},
        {png, u"200"_s, {18, 36}, {18, 0, 0, 36, 0, 0}},
        {figurePdf(u"figure.pdf"_s), u"300"_s, {200, 100}, {1, 0, 0, 1, 0, 0}},
        {cropped, u"300"_s, {100, 50}, {1, 0, 0, 1, -10, -10}},
    };
    store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::Page, u"figure"_s);
    for (const auto &row : table) {
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::Resolution, row.resolution);
        // The same rectangle goes with every job and is ignored, since the page takes the figure's
        // size.
        const Ran ran = print({u"--image"_s, row.job, u"--rect"_s, u"10,20,30,40"_s});
        ASSERT_EQ(ran.status, 0) << row.job.toStdString() << ": " << ran.complaint.toStdString();
        const PdfFacts pdf = PdfFacts::read(output);
        EXPECT_EQ(pdf.mediaBox, row.page) << row.job.toStdString();
        EXPECT_EQ(pdf.imageMatrix, row.matrix) << row.job.toStdString();
    }
}

TEST_F(PrinterProgramTest, aPdfJobKeepsItsTextAsAFormScaledIntoThePaperAndCentred)
{
    const QString job = figurePdf(u"figure.pdf"_s);
    const struct
    {
        QStringList rect;
        QList<double> matrix;
    } table[] = {
        // 200 x 100 onto 595 x 842: 2.975 times, (842 - 297.5) / 2 from the bottom.
        {{}, {2.975, 0, 0, 2.975, 0, 272.25}},
        // Into 100 x 100 at 100 from the top: half size, 25 below the box's top.
        {{u"--rect"_s, u"100,100,100,100"_s}, {0.5, 0, 0, 0.5, 100, 667}},
    };
    for (const auto &row : table) {
        const Ran ran = print(QStringList{u"--image"_s, job} + row.rect);
        ASSERT_EQ(ran.status, 0) << ran.complaint.toStdString();
        const PdfFacts pdf = PdfFacts::read(output);
        EXPECT_EQ(pdf.mediaBox, QSizeF(595, 842));
        EXPECT_EQ(pdf.imageMatrix, row.matrix) << row.rect.join(u' ').toStdString();
    }

    // Reopens the last output, made with the rectangle, to check the page draws the job as the
    // form object Fm0 and its words are still text.
    QPDF pdf;
    pdf.processFile(QFile::encodeName(output).constData());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    auto form =
        pages.front().getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Fm0");
    EXPECT_EQ(form.getDict().getKey("/Subtype").unparse(), "/Form");
    const QString text = folder.filePath(u"text.txt"_s);
    // pdftotext finds the words only if the figure's text was kept rather than turned into pixels.
    ASSERT_EQ(finish(run(u"pdftotext"_s, {output, text}, QProcessEnvironment::systemEnvironment()))
                  .status,
              0);
    EXPECT_TRUE(contentsOf(text).contains("Quillmark figure"));
}

TEST_F(PrinterProgramTest, anEarlierFileIsReplacedWholeAndNothingElseIsLeft)
{
    // 4000 bytes of one letter: what any reader of the old file must keep seeing.
    const QByteArray earlier(4000, 'e');
    ASSERT_TRUE(TestImages::write(output, earlier));
    // A reader that opened the earlier PDF before the job goes on reading it
    // whole: the new PDF is another file that takes its name.
    QFile reader(output);
    // Opened unbuffered before the run, so every byte read afterwards comes from the file itself,
    // not a buffer filled earlier.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const ino_t earlierFile = inodeOf(output);

    ASSERT_EQ(print({u"--image"_s, placeImage(TestImages::jpeg({30, 20}))}).status, 0);
    EXPECT_EQ(reader.readAll(), earlier);
    // A new inode means the PDF is a separate file renamed onto the path, not the old file
    // rewritten.
    EXPECT_NE(inodeOf(output), earlierFile);
    const PdfFacts pdf = PdfFacts::read(output);
    EXPECT_TRUE(pdf.readable) << pdf.error.toStdString();
    // Hidden files are listed too, so a leftover temporary file would fail the check.
    EXPECT_EQ(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"chart.pdf"_s});
}

TEST_F(PrinterProgramTest, aLinkAtTheOutputPathIsReplacedNeverFollowed)
{
    const QString other = folder.filePath(u"other.pdf"_s);
    ASSERT_TRUE(TestImages::write(other, "another file of the user"));
    const QString dangling = folder.filePath(u"nowhere.pdf"_s);
    const QString jpeg = placeImage(TestImages::jpeg({30, 20}));
    // Once with a link to a file of the user's and once with a link pointing nowhere.
    for (const QString &target : {other, dangling}) {
        QFile::remove(output);
        ASSERT_TRUE(QFile::link(target, output));
        const Ran ran = print({u"--image"_s, jpeg});
        ASSERT_EQ(ran.status, 0) << ran.complaint.toStdString();
        // The path now holds a regular PDF; writing through the link would have left it a link.
        EXPECT_FALSE(QFileInfo(output).isSymLink()) << target.toStdString();
        EXPECT_TRUE(PdfFacts::read(output).readable) << target.toStdString();
    }
    // Both targets are untouched: the other file keeps its text and the dangling target is never
    // created.
    EXPECT_EQ(contentsOf(other), QByteArray("another file of the user"));
    EXPECT_FALSE(QFileInfo::exists(dangling));
}

TEST_F(PrinterProgramTest, aFailedJobSaysWhyInOneLineAndLeavesEverythingAsItWas)
{
    QFile plain(folder.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString jpeg = placeImage(TestImages::jpeg({30, 20}));
    const QString garbage = placeImage("not a picture", u"garbage.jpg"_s);
    const QByteArray png = TestImages::png({37, 23});
    // Half a PNG: its signature is right but its data ends early.
    const QString cutPng = placeImage(png.first(png.size() / 2), u"cut.png"_s);
    const QByteArray pamHeader = "P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\n";
    // 4 x 2 pixels of 4 samples need 32 bytes; 31 are given.
    const QString cutPam =
        placeImage(pamHeader + "TUPLTYPE CMYK\nENDHDR\n" + QByteArray(31, 'x'), u"cut.pam"_s);
    // The right 32 bytes, but of tuple type RGB.
    const QString rgbPam =
        placeImage(pamHeader + "TUPLTYPE RGB\nENDHDR\n" + QByteArray(32, 'x'), u"rgb.pam"_s);
    // Cut before its frame header, the JPEG is left to the image decoder.
    const QByteArray whole = TestImages::jpeg({30, 20});
    // Everything before the frame header marker, so the JPEG's own parsing cannot learn its size.
    const QString cutJpeg = placeImage(whole.first(whole.indexOf("\xFF\xC0")), u"cut.jpg"_s);

    // Each row fails differently but must end alike: exit 1, one line naming the program and the
    // cause, the earlier output untouched and no stray file in the output folder.
    const struct
    {
        const char *kind;
        QString outputFile;
        QString image;
        QString mentions;
    } table[] = {
        // No folder can be made below a plain file, whatever the rights.
        {"unwritable folder", plain.fileName() + u"/chart.pdf"_s, jpeg, u"not a folder"_s},
        {"missing folder", folder.filePath(u"missing/chart.pdf"_s), jpeg, u"does not exist"_s},
        {"unreadable image", output, garbage, u"garbage.jpg"_s},
        {"damaged png", output, cutPng, u"damaged"_s},
        {"damaged jpeg", output, cutJpeg, u"cut.jpg"_s},
        {"truncated pam", output, cutPam, u"PAM image is damaged: it is cut short"_s},
        {"pam of other samples", output, rgbPam, u"not of 8-bit CMYK"_s},
        {"missing image", output, folder.filePath(u"missing.jpg"_s), u"missing.jpg"_s},
    };
    ASSERT_TRUE(TestImages::write(output, "an earlier PDF"));
    for (const auto &row : table) {
        // Each row sets its own output path; rows that point elsewhere still must not touch this
        // output.
        handshake(row.outputFile, u"1"_s, u"a4"_s);
        const Ran ran = print({u"--image"_s, row.image});
        EXPECT_EQ(ran.status, 1) << row.kind;
        // Exactly one newline: the whole reason fits one line.
        EXPECT_EQ(ran.complaint.count(u'\n'), 1) << row.kind << ": " << ran.complaint.toStdString();
        EXPECT_TRUE(ran.complaint.startsWith(u"quillmark-pdf-writer: "_s)) << row.kind;
        EXPECT_TRUE(ran.complaint.contains(row.mentions))
            << row.kind << ": " << ran.complaint.toStdString();
        EXPECT_EQ(contentsOf(output), QByteArray("an earlier PDF")) << row.kind;
        EXPECT_EQ(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"chart.pdf"_s})
            << row.kind;
    }
}

TEST_F(PrinterProgramTest, aWriteThatFailsHalfwayLeavesTheEarlierPdfAndSaysWhy)
{
    ASSERT_TRUE(TestImages::write(output, "an earlier PDF"));
    // ulimit -f caps the size of files the program may write, and ignoring SIGXFSZ turns the
    // over-limit write into the error "File too large" instead of a signal that kills it; exec
    // passes the limit on to the program.
    const QString image = placeImage(TestImages::jpeg({300, 200}));
    // Files of the printer may not grow past 1 KiB: the PDF's writes fail
    // partway, as on a full disk.
    const Ran ran = finish(run(
        u"sh"_s,
        {u"-c"_s, u"ulimit -f 2; trap '' XFSZ; exec \"$0\" \"$@\""_s, program, u"--image"_s, image},
        environment));
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.complaint.contains(u"File too large"_s)) << ran.complaint.toStdString();
    // The earlier PDF keeps its bytes and nothing else is in the folder, so the partial PDF
    // neither took the name nor was left behind.
    EXPECT_EQ(contentsOf(output), QByteArray("an earlier PDF"));
    EXPECT_EQ(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"chart.pdf"_s});
}

TEST_F(PrinterProgramTest, pagesPrintWithoutTheWindowsModuleWhichIsLoadedOnlyForAWindow)
{
    // The program alone, without the module that holds its windows.
    const QString alone = folder.filePath(u"alone/quillmark-pdf-writer"_s);
    // A copy in a folder of its own has no windows module beside it.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"alone"_s)) && QFile::copy(program, alone));
    const QString jpeg = placeImage(TestImages::jpeg({30, 20}));
    const QString png = placeImage(TestImages::png({30, 20}), u"page.png"_s);
    // An image job, a PNG and a PDF figure must all print without that module.
    for (const QString &image : {jpeg, png, figurePdf(u"figure.pdf"_s)}) {
        const Ran ran = finish(run(alone, {u"--image"_s, image}, environment));
        EXPECT_EQ(ran.status, 0) << image.toStdString() << ": " << ran.complaint.toStdString();
    }
    // The offscreen platform rules out a missing display as the cause, so the failure can only be
    // the missing module.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const Ran ran = finish(run(alone, {u"--preferences"_s}, environment));
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.complaint.contains(u"cannot load the printer's windows"_s))
        << ran.complaint.toStdString();

    // Beside the program, the module holds every entry point it looks up.
    QLibrary module(QFileInfo(program).absolutePath() + u'/' +
                    QString::fromUtf16(WindowsEntryPoints::ModuleFileName));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    for (const char *name : WindowsEntryPoints::AllNames)
        EXPECT_TRUE(module.resolve(name)) << name;
}

TEST_F(PrinterProgramTest, withoutTheNoPromptFlagItAsksRatherThanWrites)
{
    // "0" makes the program ask where to save instead of writing.
    handshake(output, u"0"_s, u"a4"_s);
    // With no platform and no display variables no window can open, so the question cannot be
    // asked.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    const Ran ran = print({u"--image"_s, placeImage(TestImages::jpeg({30, 20}))});
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.complaint.contains(u"no display"_s)) << ran.complaint.toStdString();
    // The program writes nothing rather than skip the question.
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(PrinterProgramTest, aJobOnStandardInputIsPrintedByItsOwnValuesNotTheKeys)
{
    // The key says A4 on paper; the job says letter, fitted to the figure.
    PrintJobDescription job;
    // The job's paper, page kind and figure override the key's A4 paper page set by the fixture.
    job.paperName = u"letter"_s;
    job.paperPoints = {612, 792};
    job.options.page = PdfWriterOptions::Page::Figure;
    job.figure = QSizeF(144.5, 72.25);
    job.title = u"Größe: 50 %\nzweite Zeile"_s;
    job.creator = u"plot 2.1"_s;
    job.page = TestImages::jpeg({300, 150});
    const Ran ran = printJob(job);
    ASSERT_EQ(ran.status, 0) << ran.complaint.toStdString();
    // On a figure page the page is the job's figure size, fractions kept.
    EXPECT_EQ(PdfFacts::read(output).mediaBox, QSizeF(144.5, 72.25));
    QPDF pdf;
    pdf.processFile(QFile::encodeName(output).constData());
    // The title, with non-ASCII letters and a line break, must come back unchanged from the
    // information dictionary.
    EXPECT_EQ(
        QString::fromStdString(pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value()),
        job.title);

    // The same job set to paper gives the job's letter, not the key's A4.
    job.options.page = PdfWriterOptions::Page::Paper;
    ASSERT_EQ(printJob(job).status, 0);
    EXPECT_EQ(PdfFacts::read(output).mediaBox, QSizeF(612, 792));
}

TEST_F(PrinterProgramTest, aPageImageLargerThanItsJobIsRefusedAndTheEarlierPdfStays)
{
    // A frame header may claim any size over a few bytes of data.
    QByteArray claimsHuge = TestImages::jpeg({40, 40});
    // Offset of the frame header marker; after it come two length bytes and one precision byte, so
    // offset + 5 is the height and + 7 the width.
    const qsizetype frame = claimsHuge.indexOf("\xFF\xC0");
    ASSERT_GE(frame, 0);
    // Both dimensions become 0xFFDC, the 65500 the reasons quote, while the data stays 40 x 40.
    claimsHuge.replace(frame + 5, 4, "\xFF\xDC\xFF\xDC");
    // 30 x 32 CMYK pixels, two rows more than the figure allows.
    const QByteArray pam = "P7\nWIDTH 30\nHEIGHT 32\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" +
                           QByteArray(30 * 32 * 4, '\x40');
    using Kind = PrintJobDescription::Kind;
    const struct
    {
        PdfWriterOptions::Page page;
        Kind kind;
        QByteArray image;
        const char *reason;
    } table[] = {
        {PdfWriterOptions::Page::Figure, Kind::Jpeg, claimsHuge,
         "the page image is 65500 x 65500 pixels, larger than its figure's 30 x 30"},
        {PdfWriterOptions::Page::Figure, Kind::Png, TestImages::png({32, 30}),
         "the page image is 32 x 30 pixels, larger than its figure's 30 x 30"},
        {PdfWriterOptions::Page::Figure, Kind::Pam, pam,
         "the page image is 30 x 32 pixels, larger than its figure's 30 x 30"},
        {PdfWriterOptions::Page::Paper, Kind::Jpeg, claimsHuge,
         "the page image is 65500 x 65500 pixels, larger than its paper's 595 x 842"},
    };
    ASSERT_TRUE(writeFile(output, "earlier"));
    PrintJobDescription job;
    // At 72 dots per inch a pixel is a point, so the figure's 29.5 x 30 points allow 30 x 30
    // pixels, as the reasons quote, and the paper's 595 x 842 points as many pixels.
    job.options.resolution = 72;
    job.figure = QSizeF(29.5, 30);
    for (const auto &row : table) {
        SCOPED_TRACE(row.reason);
        job.options.page = row.page;
        job.kind = row.kind;
        job.page = row.image;
        const Ran ran = printJob(job);
        EXPECT_EQ(ran.status, 1);
        // The complaint is one exact line: the prefix, the part that failed and the reason.
        EXPECT_EQ(ran.complaint, u"quillmark-pdf-writer: the job's page: %1\n"_s.arg(
                                     QLatin1StringView(row.reason)));
        EXPECT_EQ(readFile(output), "earlier");
    }
    // A pixel more than the figure's is rounding.
    job.options.page = PdfWriterOptions::Page::Figure;
    job.kind = Kind::Png;
    // 31 x 31 is one pixel over on each side and is still accepted.
    job.page = TestImages::png({31, 31});
    const Ran ran = printJob(job);
    EXPECT_EQ(ran.status, 0) << ran.complaint.toStdString();
}

TEST_F(PrinterProgramTest, aPdfGoesOnlyIntoTheOutputFolderTheSenderHolds)
{
    struct stat held = {};
    ASSERT_EQ(::stat(QFile::encodeName(outputFolder).constData(), &held), 0);
    PrintJobDescription job;
    // The job names the output folder by the device and inode stat gave for it here.
    job.folder = PrintJobDescription::Folder{quint64(held.st_dev), quint64(held.st_ino)};
    job.page = TestImages::jpeg({30, 20});
    ASSERT_EQ(printJob(job).status, 0);
    ASSERT_TRUE(QFile::exists(output));

    // Renamed, a link to elsewhere in its place.
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The folder is renamed and a link to another folder takes its name, so the path still
    // resolves but to a different folder.
    ASSERT_TRUE(QDir().rename(outputFolder, outputFolder + u".old"_s));
    ASSERT_TRUE(QFile::link(elsewhere, outputFolder));
    const Ran ran = printJob(job);
    EXPECT_EQ(ran.status, 1);
    // Refused because the folder at the path is no longer the one the job names.
    EXPECT_EQ(ran.complaint, u"quillmark-pdf-writer: cannot write %1: the output folder %2 was "
                             u"moved or replaced during the run\n"_s.arg(output, outputFolder));
    // Nothing is written through the link.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(PrinterProgramTest, aJobThatCannotBeReadSaysWhyAndWritesNothing)
{
    PrintJobDescription job;
    job.page = TestImages::jpeg({30, 20});
    const QByteArray bytes = job.write();
    // Cut before the first blank line: the job's head without its end.
    const QString path = placeImage(bytes.left(bytes.indexOf("\n\n")), u"job"_s);
    const Ran ran =
        finish(run(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" < \"$1\""_s, program, path}, environment));
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(
        ran.complaint.contains(u"cannot read the job: the job ends before its empty line"_s))
        << ran.complaint.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(PrinterProgramTest, aJobWhoseSenderHasEndedLeavesNoFileInTheOutputFolder)
{
    // A CMYK page larger than a pipe holds: the sender's write ends only
    // once the printer is reading, long after it has noted its sender.
    PrintJobDescription job;
    job.kind = PrintJobDescription::Kind::Pam;
    job.colour = PrintJobDescription::Colour::Cmyk;
    // 200 x 200 x 4 = 160000 bytes of samples, so the sender's write cannot finish until the
    // printer reads.
    job.page = "P7\nWIDTH 200\nHEIGHT 200\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" +
               QByteArray(200 * 200 * 4, '\x40');
    const QString jobFile = placeImage(job.write(), u"job"_s);
    const QString pipe = folder.filePath(u"pipe"_s);
    // A named pipe: the printer reads the job from it in the background, its errors going to
    // pipe.err, while the shell opens the write end as descriptor 3, copies the job in and kills
    // itself with signal 9, which closes that end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The sender starts the printer, hands it the whole job and is killed
    // before the printer has read to the job's end.
    const Ran sender = finish(run(u"/bin/sh"_s,
                                  {u"-c"_s,
                                   u"\"$0\" < \"$1\" 2> \"$1.err\" & exec 3> \"$1\"; "
                                   "cat \"$2\" >&3; kill -9 $$"_s,
                                   program, pipe, jobFile},
                                  environment));
    // A shell killed by a signal ends abnormally, so run leaves status at -1.
    EXPECT_EQ(sender.status, -1);
    // The job's end reaches the printer only with the sender's end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits up to a minute for the printer, still running on its own, to report the ended
            // sender.
            return readFile(pipe + u".err"_s).contains("the program that sent the job has ended");
        },
        60000))
        << readFile(pipe + u".err"_s).toStdString();
    // Not a single file, hidden or system, is left in the output folder.
    EXPECT_EQ(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
}

TEST_F(PrinterProgramTest, aCommandLineWithoutAJobIsRefused)
{
    // Usage errors exit with 2, unlike job failures with 1: a rectangle without an image, an image
    // flag without a file, an unknown option, a rectangle of three numbers, and preferences
    // together with an image.
    for (const QStringList &arguments :
         {QStringList{u"--rect"_s, u"1,2,3,4"_s}, QStringList{u"--image"_s},
          QStringList{u"--bogus"_s}, QStringList{u"--image"_s, u"x.jpg"_s, u"--rect"_s, u"1,2,3"_s},
          QStringList{u"--preferences"_s, u"--image"_s, u"x.jpg"_s}}) {
        EXPECT_EQ(print(arguments).status, 2) << arguments.join(u' ').toStdString();
    }
    // No refused command line writes the output.
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace
