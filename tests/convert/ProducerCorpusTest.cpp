// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CommandLineEnvironment.h"
#include "support/PageDifference.h"
#include "support/PdfFacts.h"
#include "support/TestAppFolder.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Low enough for the corpus to go through quickly, high enough that a
// pattern, a line or a word that is lost or misplaced shows once the pages
// are compared over cells of 2 x 2 pixels.
constexpr int Dpi = 72;
constexpr int Cell = 2;

// The six outputs a user can choose, and what each page is compared with:
// Ghostscript's drawing with smoothed edges (as a JPEG page and a PDF
// viewer draw), or with crisp ones (as a lossless page is drawn).
struct Mode
{
    const char *name;
    QStringList options;
    bool figure;   // the page is the figure's box, not the paper
    bool smoothed; // compared with Ghostscript's smoothed drawing
    bool vector;
    bool warm = true; // through the warm Ghostscript worker
    // How far the page may be from Ghostscript's: a JPEG blurs the colour of
    // thin lines, hairlines are drawn a PDF viewer's way, and a lossless
    // page's shapes take only the pixels whose centres they cover.
    double meanTolerance = 8;
    double shareTolerance = 0.03;
};
const QList<Mode> Modes = {
    {"paper+JPEG", {}, false, true, false, true, 18, 0.06},
    {"paper+lossless", {u"--lossless"_s}, false, false, false, true, 18, 0.13},
    {"figure+JPEG", {u"--page"_s, u"figure"_s}, true, true, false, true, 18, 0.06},
    {"figure+lossless",
     {u"--page"_s, u"figure"_s, u"--lossless"_s},
     true,
     false,
     false,
     true,
     18,
     0.13},
    {"vector paper", {u"--vector"_s}, false, true, true},
    {"vector figure", {u"--vector"_s, u"--page"_s, u"figure"_s}, true, true, true},
    {"vector paper, gs per file", {u"--vector"_s}, false, true, true, false},
    {"vector figure, gs per file",
     {u"--vector"_s, u"--page"_s, u"figure"_s},
     true,
     true,
     true,
     false},
};

struct Box
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

struct CorpusFile
{
    QString name, producer;
    Box box;
};

// The PostScript of an EPS: the section a DOS binary header names, else all.
QByteArray postScriptOf(const QByteArray &file)
{
    // Byte by byte: GCC's bounds check, in the sanitised build, takes a
    // read through constData() for one of QByteArray's empty array.
    const auto word = [&file](qsizetype at) {
        quint32 value = 0;
        for (qsizetype k = 3; k >= 0; --k)
            value = (value << 8) | static_cast<unsigned char>(file.at(at + k));
        return value;
    };
    if (file.size() < 30 || word(0) != 0xC6D3D0C5u)
        return file;
    return file.mid(word(4), word(8));
}

// The box the file's comments give, the high-resolution one first; a box
// deferred with "(atend)" is the last one in the file.
std::optional<Box> boxInComments(const QByteArray &eps)
{
    for (const QString &key : {u"%%HiResBoundingBox:"_s, u"%%BoundingBox:"_s}) {
        const QRegularExpression line(u"^"_s + QRegularExpression::escape(key) +
                                          u"[ \\t]*(.*?)\\s*$"_s,
                                      QRegularExpression::MultilineOption);
        QStringList values;
        const QString text = QString::fromLatin1(eps).replace(u'\r', u'\n');
        for (auto it = line.globalMatch(text); it.hasNext();)
            values.append(it.next().captured(1));
        if (values.isEmpty())
            continue;
        const QString value = values.first() == u"(atend)"_s ? values.last() : values.first();
        const QStringList n = value.split(u' ', Qt::SkipEmptyParts);
        if (n.size() == 4)
            return Box{n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble()};
    }
    return std::nullopt;
}

QString number(double value)
{
    return QString::number(value, 'f', 4);
}

// Runs the commands (a program and its arguments each), two at a time;
// returns what failed.
QStringList runAll(const QList<QStringList> &commands)
{
    QStringList failures;
    QList<QProcess *> running;
    const auto finishFirst = [&] {
        QProcess *process = running.takeFirst();
        if (!process->waitForFinished(120000) || process->exitCode() != 0)
            failures.append(process->program() + u' ' + process->arguments().join(u' ') + u": "_s +
                            QString::fromUtf8(process->readAllStandardError()));
        delete process;
    };
    for (const QStringList &command : commands) {
        if (running.size() == 2)
            finishFirst();
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(command.first(), command.mid(1));
        running.append(process);
    }
    while (!running.isEmpty())
        finishFirst();
    return failures;
}

QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(60000) ? QString::fromUtf8(tool.readAllStandardOutput())
                                       : QString();
}

// The characters a reader finds on the page, in any order: where a line
// breaks into words depends on where the page puts the figure.
QString charactersOf(const QString &pdf)
{
    QString text = toolOutput(u"pdftotext"_s, {pdf, u"-"_s});
    text.remove(QRegularExpression(u"\\s+"_s));
    std::sort(text.begin(), text.end());
    return text;
}

// Whether every character of `part` is in `whole`, as often (both sorted).
bool holds(const QString &whole, const QString &part)
{
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The fonts of the page, less subset tags: "name embedded", sorted.
QStringList fontsOf(const QString &pdf)
{
    static const QRegularExpression font(
        u"^(?:[A-Z]{6}\\+)?(\\S+)\\s+.*?\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s);
    QStringList fonts;
    for (const QString &line : toolOutput(u"pdffonts"_s, {pdf}).split(u'\n').mid(2))
        if (const auto match = font.match(line); match.hasMatch())
            fonts.append(match.captured(1) + u' ' + match.captured(2));
    fonts.sort();
    fonts.removeDuplicates();
    return fonts;
}

const QStringList Gs = {u"gs"_s, u"-q"_s, u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s};
const QStringList Smooth = {u"-dTextAlphaBits=4"_s, u"-dGraphicsAlphaBits=4"_s};

// Every file that real programs make here converts in every output mode, and
// each page is the one Ghostscript draws from the figure alone: the box to a
// hundredth of a point, the pixels within what a JPEG and a viewer's
// hairlines change, and in vector modes the text and its fonts, embedded.
class ProducerCorpusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid() && home.isValid() && work.isValid());
        for (const QString &file : QStringList{u"pressling"_s, u"quillmark-pdf-writer"_s,
                                               u"pressling-gs-worker"_s, u"pressling-gs-client"_s} +
                                       ShippedScript)
            ASSERT_NO_FATAL_FAILURE(app.addShipped(file));
        QDir(home.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The corpus, made by its producers; its box from the file's comments,
    // else measured by Ghostscript as Pressling does.
    QList<CorpusFile> makeCorpus()
    {
        QProcess maker;
        maker.start(u"sh"_s, {QStringLiteral(PRODUCER_CORPUS_SCRIPT), work.filePath(u"in"_s)});
        EXPECT_TRUE(maker.waitForFinished(300000) && maker.exitCode() == 0)
            << maker.readAllStandardError().toStdString();
        QList<CorpusFile> files;
        for (const QByteArray &line : readFile(work.filePath(u"in/corpus.list"_s)).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 2)
                continue;
            CorpusFile file{QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), {}};
            const QString path = work.filePath(u"in/"_s + file.name);
            const auto box = boxInComments(postScriptOf(readFile(path)));
            file.box = box ? *box : measuredBox(path);
            files.append(file);
        }
        return files;
    }

    static Box measuredBox(const QString &path)
    {
        QProcess gs;
        gs.start(Gs.first(), Gs.mid(1) + QStringList{u"-sDEVICE=bbox"_s, path});
        gs.waitForFinished(60000);
        const auto match = QRegularExpression(u"%%HiResBoundingBox: (\\S+) (\\S+) (\\S+) (\\S+)"_s)
                               .match(QString::fromLatin1(gs.readAllStandardError()));
        return {match.captured(1).toDouble(), match.captured(2).toDouble(),
                match.captured(3).toDouble(), match.captured(4).toDouble()};
    }

    // Converts the corpus in one mode, two files at a time; returns the
    // reason of each entry that failed, by file name.
    QMap<QString, QString> convert(const Mode &mode, const QList<CorpusFile> &files)
    {
        const QString out = outputFolder(mode);
        QDir().mkpath(out);
        QStringList arguments = {
            u"--convert"_s, u"-o"_s, out, u"-j"_s, u"2"_s, u"--resolution"_s, QString::number(Dpi)};
        arguments += mode.options;
        arguments += u"--"_s;
        for (const CorpusFile &file : files)
            arguments += work.filePath(u"in/"_s + file.name);
        QProcessEnvironment environment = commandLineEnvironment(home.path());
        environment.insert(u"PRESSLING_GS_WORKER"_s, mode.warm ? QString() : u"off"_s);
        QProcess pressling;
        pressling.setProcessEnvironment(environment);
        pressling.start(app.filePath(u"pressling"_s), arguments);
        EXPECT_TRUE(pressling.waitForFinished(300000)) << mode.name;
        QMap<QString, QString> failed;
        for (const QString &line :
             QString::fromUtf8(pressling.readAllStandardOutput()).split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 4 && fields[0] == u"failed"_s)
                failed.insert(QFileInfo(fields[1]).fileName(), fields[3]);
        }
        return failed;
    }

    QString outputFolder(const Mode &mode) const
    {
        return work.filePath(u"out/"_s + QString::fromLatin1(mode.name).replace(u' ', u'_'));
    }

    QString pdfOf(const Mode &mode, const CorpusFile &file) const
    {
        return outputFolder(mode) + u'/' + QFileInfo(file.name).completeBaseName() + u".pdf"_s;
    }

    // Ghostscript's own drawings of a figure: on a page of its box, or
    // centred on the paper, clipped to the box as a placed figure is.
    QList<QStringList> referenceCommands(const CorpusFile &file, const QSizeF &paper) const
    {
        const Box &b = file.box;
        const QString eps = work.filePath(u"in/"_s + file.name);
        QList<QStringList> commands;
        for (const bool figure : {true, false}) {
            const QSizeF page = figure ? QSizeF(b.width(), b.height()) : paper;
            const double tx = figure ? -b.x0 : (paper.width() - b.width()) / 2 - b.x0;
            const double ty = figure ? -b.y0 : (paper.height() - b.height()) / 2 - b.y0;
            // At the start of the page, so a figure that sets its page
            // device, as groff's do, is still placed.
            const QString place = u"<< /BeginPage { pop "_s + number(tx) + u' ' + number(ty) +
                                  u" translate "_s + number(b.x0) + u' ' + number(b.y0) + u' ' +
                                  number(b.width()) + u' ' + number(b.height()) +
                                  u" rectclip } >> setpagedevice"_s;
            for (const bool smoothed : {true, false}) {
                commands.append(
                    Gs +
                    QStringList{u"-dFIXEDMEDIA"_s, u"-dLastPage=1"_s, u"-sDEVICE=png16m"_s,
                                u"-r%1"_s.arg(Dpi),
                                u"-dDEVICEWIDTHPOINTS="_s + number(page.width()),
                                u"-dDEVICEHEIGHTPOINTS="_s + number(page.height()),
                                u"-sOutputFile="_s + referencePath(file, figure, smoothed)} +
                    (smoothed ? Smooth : QStringList()) +
                    QStringList{u"-c"_s, place, u"-f"_s, eps, u"-c"_s, u"showpage"_s});
            }
        }
        commands.append(
            Gs + QStringList{u"-dEPSCrop"_s, u"-sDEVICE=pdfwrite"_s,
                             u"-sOutputFile="_s + work.filePath(u"ref/"_s + file.name + u".pdf"_s),
                             eps});
        return commands;
    }

    QString referencePath(const CorpusFile &file, bool figure, bool smoothed) const
    {
        return work.filePath(u"ref/%1-%2-%3.png"_s.arg(file.name, figure ? u"figure"_s : u"paper"_s,
                                                       smoothed ? u"smooth"_s : u"crisp"_s));
    }

    QString renderedPath(const Mode &mode, int index) const
    {
        return outputFolder(mode) + u"/page-%1.png"_s.arg(index + 1, 3, 10, QChar(u'0'));
    }

    // What differs between the mode's page of the file and Ghostscript's;
    // empty when nothing does.
    QStringList differences(const Mode &mode, const CorpusFile &file, int rendered,
                            const QSizeF &paper) const
    {
        QStringList found;
        const QString pdf = pdfOf(mode, file);
        const PdfFacts facts = PdfFacts::read(pdf);
        if (!facts.readable)
            return {u"the PDF cannot be read: "_s + facts.error};
        const QSizeF page = mode.figure ? QSizeF(file.box.width(), file.box.height()) : paper;
        if (std::abs(facts.mediaBox.width() - page.width()) > 0.01 ||
            std::abs(facts.mediaBox.height() - page.height()) > 0.01)
            found.append(u"the page is %1 x %2 pt, not %3 x %4"_s.arg(
                number(facts.mediaBox.width()), number(facts.mediaBox.height()),
                number(page.width()), number(page.height())));
        QRect region;
        if (mode.figure) {
            region = QRect(0, 0, 1 << 20, 1 << 20);
        } else {
            const double scale = Dpi / 72.0;
            const double left = (paper.width() - file.box.width()) / 2 * scale;
            const double top = (paper.height() - file.box.height()) / 2 * scale;
            region = QRect(int(left) - 1, int(top) - 1, int(file.box.width() * scale) + 3,
                           int(file.box.height() * scale) + 3);
        }
        const QString pixels =
            PageDifference::between(QImage(renderedPath(mode, rendered)),
                                    QImage(referencePath(file, mode.figure, mode.smoothed)), region,
                                    Cell)
                .beyond(mode.meanTolerance, mode.shareTolerance);
        if (!pixels.isEmpty())
            found.append(pixels);
        if (mode.vector) {
            const QString reference = work.filePath(u"ref/"_s + file.name + u".pdf"_s);
            const QStringList fonts = fontsOf(pdf);
            QStringList expected = fontsOf(reference);
            for (QString &font : expected)
                font.replace(u" no"_s, u" yes"_s); // Pressling embeds them all
            if (fonts != expected)
                found.append(u"fonts [%1], Ghostscript's [%2] embedded"_s.arg(
                    fonts.join(u", "_s), expected.join(u", "_s)));
            // A reader may find more on Pressling's page than on Ghostscript's
            // (text in Type 3 fonts), never less.
            const QString text = charactersOf(pdf), expectedText = charactersOf(reference);
            if (!holds(text, expectedText))
                found.append(u"text \"%1\", Ghostscript's \"%2\""_s.arg(text.left(200),
                                                                        expectedText.left(200)));
        }
        return found;
    }

    TestAppFolder app;
    QTemporaryDir home, work;
};

TEST_F(ProducerCorpusTest, everyProducersFigureConvertsInEveryModeAsGhostscriptDrawsIt)
{
    const QList<CorpusFile> files = makeCorpus();
    ASSERT_GE(files.size(), 30) << "the corpus was not made";

    QMap<QString, QMap<QString, QString>> failed; // by mode, by file
    for (const Mode &mode : Modes)
        failed[QString::fromLatin1(mode.name)] = convert(mode, files);

    // The paper the printer uses, from the first paper page made.
    QSizeF paper;
    for (const CorpusFile &file : files)
        if (const PdfFacts facts = PdfFacts::read(pdfOf(Modes[4], file)); facts.readable) {
            paper = facts.mediaBox;
            break;
        }
    ASSERT_TRUE(paper.isValid()) << "no vector paper page at all";
    EXPECT_TRUE(std::abs(paper.width() - 595) < 1 && std::abs(paper.height() - 842) < 1)
        << "the printer's paper is A4 unless set: " << paper.width() << " x " << paper.height();

    QDir().mkpath(work.filePath(u"ref"_s));
    QList<QStringList> commands;
    for (const CorpusFile &file : files) {
        ASSERT_LE(file.box.width(), paper.width()) << file.name.toStdString() << " fits the paper";
        ASSERT_LE(file.box.height(), paper.height())
            << file.name.toStdString() << " fits the paper";
        commands += referenceCommands(file, paper);
    }
    // Each mode's pages, drawn by Ghostscript in one run: page N is the Nth PDF.
    QMap<QString, QMap<QString, int>> rendered; // by mode, by file: the page's index
    for (const Mode &mode : Modes) {
        QStringList pdfs;
        for (const CorpusFile &file : files)
            if (QFile::exists(pdfOf(mode, file))) {
                rendered[QString::fromLatin1(mode.name)][file.name] = int(pdfs.size());
                pdfs.append(pdfOf(mode, file));
            }
        if (!pdfs.isEmpty())
            commands.append(
                Gs + Smooth +
                QStringList{u"-sDEVICE=png16m"_s, u"-r%1"_s.arg(Dpi),
                            u"-sOutputFile="_s + outputFolder(mode) + u"/page-%03d.png"_s} +
                pdfs);
    }
    EXPECT_EQ(runAll(commands), QStringList()) << "Ghostscript could not draw the references";

    for (const CorpusFile &file : files) {
        for (const Mode &mode : Modes) {
            const QString modeName = QString::fromLatin1(mode.name);
            const QString where = file.name + u" (" + file.producer + u"), " + modeName + u": ";
            if (failed[modeName].contains(file.name)) {
                ADD_FAILURE()
                    << QString(where + u"failed: "_s + failed[modeName][file.name]).toStdString();
                continue;
            }
            if (!rendered[modeName].contains(file.name)) {
                ADD_FAILURE() << QString(where + u"no PDF"_s).toStdString();
                continue;
            }
            const QStringList found = differences(mode, file, rendered[modeName][file.name], paper);
            EXPECT_EQ(found, QStringList()) << QString(where + found.join(u"; "_s)).toStdString();
        }
    }
}

} // namespace
