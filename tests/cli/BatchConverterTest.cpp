// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/BatchConverter.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "support/FakeStages.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture that gathers standard output and error in strings; each convert uses one worker built
// from the fake rasteriser and printer, writing into /out/.
class BatchConverterTest : public ::testing::Test
{
protected:
    // Empty parts are skipped, so the trailing newline does not count as a line.
    QStringList outputLines() const { return output.split(u'\n', Qt::SkipEmptyParts); }

    int convert(const QStringList &paths)
    {
        BatchConverter converter({{&rasteriser, &printer}}, u"/out/"_s, {out, errors, false});
        // Returns the status the conversion task finishes with.
        return finish(converter.convert(paths));
    }

    QString output;
    QString errorText;
    QTextStream out{&output};
    QTextStream errors{&errorText};
    FakeRasteriser rasteriser;
    FakePrinter printer;
};

TEST_F(BatchConverterTest, everyEntryConvertedMeansStatusZero)
{
    EXPECT_EQ(convert({u"/eps/a.eps"_s, u"/eps/b.eps"_s}), 0);
    const QStringList lines = outputLines();
    ASSERT_EQ(lines.size(), 2);
    // Each line is "ok", the input and the PDF path, separated by tabs; the PDF is named after the
    // input's base name.
    EXPECT_EQ(lines[0], u"ok\t/eps/a.eps\t/out/a.pdf"_s);
    EXPECT_EQ(lines[1], u"ok\t/eps/b.eps\t/out/b.pdf"_s);
    // The error output holds the summary alone.
    EXPECT_TRUE(errorText.startsWith(u"converted 2, failed 0, "_s)) << errorText.toStdString();
    // Exactly one newline: the summary is the only thing written to the error output.
    EXPECT_EQ(errorText.count(u'\n'), 1) << errorText.toStdString();
}

TEST_F(BatchConverterTest, aFailedEntryGivesItsStepAndReasonAndStatusOne)
{
    // The fake rasteriser fails only for bad.eps, reporting code 152.
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (input.endsWith(u"bad.eps"_s)) {
            co_await trap.fail(152, u"File not found"_s);
            co_return false;
        }
        co_return true;
    };
    // README never reaches this fake's failure, yet it fails with 126; any failed entry makes the
    // status 1 while good.eps still converts.
    EXPECT_EQ(convert({u"/eps/bad.eps"_s, u"/eps/README"_s, u"/eps/good.eps"_s}), 1);
    const QStringList lines = outputLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], u"failed\t/eps/bad.eps\t152\tFile not found"_s);
    EXPECT_EQ(lines[1], u"failed\t/eps/README\t126\tInvalid procedure call or argument"_s);
    EXPECT_EQ(lines[2], u"ok\t/eps/good.eps\t/out/good.pdf"_s);
    EXPECT_TRUE(errorText.startsWith(u"converted 1, failed 2, "_s));
}

TEST_F(BatchConverterTest, eachNameKeepsItsOneLineWhateverItHolds)
{
    // A name may hold anything but "/" and NUL; each entry is still one line.
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (input.startsWith(u"/bad/"_s)) {
            co_await trap.fail(152, u"File not found"_s);
            co_return false;
        }
        co_return true;
    };
    const struct
    {
        const char *kind;
        QString raw;
        QString written;
    } table[] = {
        {"newline", u"a\nb"_s, u"a\\nb"_s},
        {"carriage return", u"a\rb"_s, u"a\\rb"_s},
        {"tab", u"a\tb"_s, u"a\\tb"_s},
        {"backslash", u"a\\nb"_s, u"a\\\\nb"_s},
        // A terminal reading the output would obey an escape sequence.
        {"escape", u"a\x1b[2Jb"_s, u"a\\x1b[2Jb"_s},
    };
    for (const auto &row : table) {
        const qsizetype before = output.size();
        // Each row converts a good and a bad name built from the same raw part; the bad one makes
        // the status 1.
        EXPECT_EQ(convert({u"/eps/"_s + row.raw + u".eps"_s, u"/bad/"_s + row.raw + u".eps"_s}), 1);
        // Output piles up across rows in one fixture, so only what this row wrote is taken.
        const QString said = output.mid(before);
        const QStringList lines = said.split(u'\n');
        // The trailing newline leaves an empty third piece after the two lines.
        ASSERT_EQ(lines.size(), 3) << row.kind << ": " << said.toStdString();
        // The raw part appears escaped: a real newline is written as backslash-n, and a real
        // backslash is doubled so the two cannot be confused.
        EXPECT_EQ(lines[0], u"ok\t/eps/%1.eps\t/out/%1.pdf"_s.arg(row.written)) << row.kind;
        EXPECT_EQ(lines[1], u"failed\t/bad/%1.eps\t152\tFile not found"_s.arg(row.written))
            << row.kind;
    }
}

TEST_F(BatchConverterTest, aNameThatIsNotUtf8IsWrittenWithItsRealBytes)
{
    // Such a name reaches the program with U+FFFD in place of the byte it
    // cannot read, and the file cannot be opened by that name; the line must
    // still give the real name back.
    TempTree tree;
    // The name is built from raw bytes, so the file on disk carries a name that cannot be read as
    // UTF-8.
    const QByteArray raw = QFile::encodeName(tree.root()) + "/caf\xe9.eps";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The fake fails whenever the name it was given does not exist.
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (!QFile::exists(input)) {
            co_await trap.fail(152, u"File not found"_s);
            co_return false;
        }
        co_return true;
    };
    EXPECT_EQ(convert({tree.root()}), 1);
    // The failed line writes the unreadable byte as \xe9, so the real name can be recovered from
    // it.
    EXPECT_EQ(outputLines(),
              QStringList{u"failed\t%1/caf\\xe9.eps\t152\tFile not found"_s.arg(tree.root())});
}

TEST_F(BatchConverterTest, aFolderBringsTheEpsFilesOfItsWholeTree)
{
    TempTree tree(
        {u"top.eps"_s, u"notes.txt"_s, u"~temp.eps"_s, u"sub/DEEP.EPS"_s, u".hidden/secret.eps"_s});
    EXPECT_EQ(convert({tree.root()}), 0);
    // Only top.eps and sub/DEEP.EPS are taken: the text file, the "~" file and the hidden folder's
    // file are all left out.
    EXPECT_EQ(rasteriser.inputs,
              (QStringList{tree.path(u"top.eps"_s), tree.path(u"sub/DEEP.EPS"_s)}));
}

TEST_F(BatchConverterTest, aFoldersEntriesThatAreNotFilesEachGetAFailedLineInTheirPlace)
{
    TempTree tree({u"a.eps"_s, u"sub/e.eps"_s});
    // A named pipe, a link to a missing file and a socket, each given an .eps name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path(u"b.eps"_s)).constData(), 0600), 0);
    ASSERT_TRUE(tree.link(u"c.eps"_s, u"gone.eps"_s));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(tree.path(u"d.eps"_s));
    ASSERT_LT(socketPath.size(), qsizetype(sizeof address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_TRUE(tree.link(u"~f.eps"_s, u"gone.eps"_s)); // left out as "~" files are

    EXPECT_EQ(convert({tree.root()}), 1);
    ::close(socketFd);
    // Only the two real files reach the rasteriser.
    EXPECT_EQ(rasteriser.inputs, (QStringList{tree.path(u"a.eps"_s), tree.path(u"sub/e.eps"_s)}));
    // The entries that are not files get failed lines with code 0 in their name order, among the
    // ok lines.
    EXPECT_EQ(outputLines(),
              (QStringList{u"ok\t%1\t/out/a.pdf"_s.arg(tree.path(u"a.eps"_s)),
                           u"failed\t%1\t0\ta named pipe, not a file"_s.arg(tree.path(u"b.eps"_s)),
                           u"failed\t%1\t0\ta link that leads nowhere"_s.arg(tree.path(u"c.eps"_s)),
                           u"failed\t%1\t0\ta socket, not a file"_s.arg(tree.path(u"d.eps"_s)),
                           u"ok\t%1\t/out/e.pdf"_s.arg(tree.path(u"sub/e.eps"_s))}));
    EXPECT_TRUE(errorText.startsWith(u"converted 2, failed 3, "_s)) << errorText.toStdString();
}

TEST_F(BatchConverterTest, aFolderOfManySlicesBringsEveryFile)
{
    TempTree tree;
    QStringList all;
    // Three hundred files whose numbers are padded to three digits, so name order matches number
    // order (f007 before f010).
    for (int i = 0; i < 300; ++i) {
        all.append(tree.path(u"f%1.eps"_s.arg(i, 3, 10, QChar(u'0'))));
        // The path relative to the root, which add expects.
        tree.add(all.last().mid(tree.root().size() + 1));
    }
    EXPECT_EQ(convert({tree.root()}), 0);
    // All 300 arrive, in order, however many pieces the folder is read in.
    EXPECT_EQ(rasteriser.inputs, all);
}

TEST_F(BatchConverterTest, nothingToConvertIsAFailure)
{
    TempTree tree({u"notes.txt"_s});
    // No .eps file at all gives status 1, no entry lines, and a summary of 0 and 0.
    EXPECT_EQ(convert({tree.root()}), 1);
    EXPECT_TRUE(outputLines().isEmpty());
    EXPECT_TRUE(errorText.startsWith(u"converted 0, failed 0, "_s));
}

TEST_F(BatchConverterTest, stopEndsAfterTheCurrentEntryAndGivesTheRestTheirFailedLines)
{
    BatchConverter converter({{&rasteriser, &printer}}, u"/out/"_s, {out, errors, false});
    // The closed gate holds a.eps inside the rasteriser, so the stop arrives while it is in hand.
    rasteriser.gate.close();
    auto task = converter.convert({u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s});
    // a.eps still finishes; b.eps and c.eps are never started.
    converter.requestStop();
    rasteriser.gate.open();
    EXPECT_EQ(finish(std::move(task)), 1);
    // Every entry ends with one line, in the list's order.
    EXPECT_EQ(outputLines(), (QStringList{u"ok\t/eps/a.eps\t/out/a.pdf"_s,
                                          u"failed\t/eps/b.eps\t0\tStopped before it started"_s,
                                          u"failed\t/eps/c.eps\t0\tStopped before it started"_s}));
    EXPECT_TRUE(errorText.startsWith(u"converted 1, failed 2, "_s));
}

TEST_F(BatchConverterTest, workersSayTheListInOrderAndHoldALaterSamePdfBehindTheEarlier)
{
    // Three workers share the fakes; the gate holds every rasterising entry.
    BatchConverter converter(
        {{&rasteriser, &printer}, {&rasteriser, &printer}, {&rasteriser, &printer}}, u"/out/"_s,
        {out, errors, false});
    // With the gate closed every started entry waits, which freezes the point where work was
    // handed out.
    rasteriser.gate.close();
    auto task = converter.convert({u"/a/x.eps"_s, u"/eps/y.eps"_s, u"/b/x.eps"_s, u"/eps/README"_s,
                                   u"/eps/y.eps"_s, u"/eps/z.eps"_s});
    // x and y are in hand, README has failed, z took the third worker; the
    // second x and y wait for the first ones.
    EXPECT_EQ(rasteriser.inputs, (QStringList{u"/a/x.eps"_s, u"/eps/y.eps"_s, u"/eps/z.eps"_s}));
    // Nothing is written while the first entry is still unfinished, even though README has already
    // failed.
    EXPECT_TRUE(output.isEmpty());
    rasteriser.gate.open();
    EXPECT_EQ(finish(std::move(task)), 1);
    // The second x.eps goes to the same /out/x.pdf, so it starts only after the first one.
    EXPECT_LT(rasteriser.inputs.indexOf(u"/a/x.eps"_s), rasteriser.inputs.indexOf(u"/b/x.eps"_s));
    const QStringList lines = outputLines();
    ASSERT_EQ(lines.size(), 6);
    // The lines follow the list's order, not the order in which the entries finished.
    EXPECT_EQ(lines[0], u"ok\t/a/x.eps\t/out/x.pdf"_s);
    EXPECT_EQ(lines[1], u"ok\t/eps/y.eps\t/out/y.pdf"_s);
    EXPECT_EQ(lines[2], u"ok\t/b/x.eps\t/out/x.pdf"_s);
    EXPECT_TRUE(lines[3].startsWith(u"failed\t/eps/README\t126\t"_s));
    EXPECT_EQ(lines[4], u"ok\t/eps/y.eps\t/out/y.pdf"_s);
    EXPECT_EQ(lines[5], u"ok\t/eps/z.eps\t/out/z.pdf"_s);
    EXPECT_TRUE(errorText.startsWith(u"converted 5, failed 1, "_s));
}

TEST_F(BatchConverterTest, heldStagingFilesAreSaidOnTheErrorOutput)
{
    // The refusal set on the fake must show up in the error output, and it makes the status 1.
    rasteriser.refusal = u"Another Pressling window is converting files."_s;
    EXPECT_EQ(convert({u"/eps/a.eps"_s}), 1);
    EXPECT_TRUE(errorText.contains(rasteriser.refusal));
}

} // namespace
