// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Action = CommandLineRequest::Action;

// A failure names the action, not its number.
void PrintTo(Action action, std::ostream *out)
{
    // Indexed by the enum's value, so the order must match the declaration of Action.
    const char *const names[] = {"Window", "Help", "Version", "Convert", "UsageError"};
    *out << names[int(action)];
}

namespace {

CommandLineRequest parse(std::initializer_list<const char *> words)
{
    // The list holds only the arguments, with no program name in front. The first word is parsed
    // as an option or path.
    QStringList arguments;
    for (const char *word : words)
        arguments.append(QString::fromUtf8(word));
    return parseCommandLine(arguments);
}

TEST(CommandLine, whatEachCallAsksFor)
{
    struct Case
    {
        std::initializer_list<const char *> words;
        Action action;
    };
    // Without --convert the action is Window, even with an unknown option such as -style. A help
    // option wins over --convert. Missing or empty values, -j 0, a non-number for --jobs, and a
    // convert with no paths are usage errors.
    const Case cases[] = {
        {{}, Action::Window},
        {{"-style", "fusion"}, Action::Window},
        {{"--help"}, Action::Help},
        {{"--convert", "-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--convert", "a.eps"}, Action::Convert},
        {{"--convert"}, Action::UsageError},
        {{"--convert", "--output", "/tmp"}, Action::UsageError},
        {{"--convert", "a.eps", "--output"}, Action::UsageError},
        {{"--convert", "--bogus", "a.eps"}, Action::UsageError},
        {{"--convert", "--output=", "a.eps"}, Action::UsageError},
        {{"--convert", "-j", "0", "a.eps"}, Action::UsageError},
        {{"--convert", "--jobs=many", "a.eps"}, Action::UsageError},
        {{"--convert", "a.eps", "--jobs"}, Action::UsageError},
    };
    for (const Case &c : cases) {
        QStringList arguments;
        for (const char *word : c.words)
            arguments.append(QString::fromUtf8(word));
        EXPECT_EQ(parseCommandLine(arguments).action, c.action)
            << arguments.join(u' ').toStdString();
    }
}

TEST(CommandLine, pathsAndOutputFolderInEveryForm)
{
    // Options and paths may come in any order. -o and --output= give the same field, and
    // outputFolder stays empty when the option is not given.
    const auto a = parse({"--convert", "--output", "/out", "x.eps", "dir"});
    EXPECT_EQ(a.outputFolder, u"/out"_s);
    EXPECT_EQ(a.paths, (QStringList{u"x.eps"_s, u"dir"_s}));

    const auto b = parse({"x.eps", "-o", "/o2", "--convert"});
    EXPECT_EQ(b.outputFolder, u"/o2"_s);
    EXPECT_EQ(b.paths, QStringList{u"x.eps"_s});

    const auto c = parse({"--convert", "--output=/o3", "--", "-dash.eps", "--convert"});
    EXPECT_EQ(c.outputFolder, u"/o3"_s);
    EXPECT_EQ(c.paths, (QStringList{u"-dash.eps"_s, u"--convert"_s}));
    EXPECT_TRUE(parse({"--convert", "y.eps"}).outputFolder.isEmpty());
}

TEST(CommandLine, afterTheDoubleDashEveryArgumentIsAPath)
{
    // After the first "--", option-like words and a second "--" are paths. The trailing -j2 is a
    // path, so jobs stays 0.
    const auto request =
        parse({"--convert", "-o", "out", "--", "-h", "--version", "--help", "--", "-j2"});
    EXPECT_EQ(request.action, Action::Convert);
    EXPECT_EQ(request.outputFolder, u"out"_s);
    EXPECT_EQ(request.paths,
              (QStringList{u"-h"_s, u"--version"_s, u"--help"_s, u"--"_s, u"-j2"_s}));
    EXPECT_EQ(request.jobs, 0);
}

TEST(CommandLine, theWindowTakesThePathsAndWhetherToOpenBesideTheOneOpen)
{
    // --new-window and paths are kept for a window run, with "--" working as it does for a convert
    // run. --notify is taken only when given.
    const auto window = parse({"a.eps", "--new-window", "figs", "--", "--convert", "-x.eps"});
    EXPECT_EQ(window.action, Action::Window);
    EXPECT_TRUE(window.newWindow);
    EXPECT_EQ(window.paths, (QStringList{u"a.eps"_s, u"figs"_s, u"--convert"_s, u"-x.eps"_s}));
    EXPECT_FALSE(parse({"a.eps"}).newWindow);
    EXPECT_TRUE(parse({"--convert", "--notify", "a.eps"}).notify);
    EXPECT_FALSE(parse({"--convert", "a.eps"}).notify);
}

TEST(CommandLine, jobsInEveryForm)
{
    // 0 means no jobs were asked for. The next test shows workersFor then uses one per processor.
    EXPECT_EQ(parse({"--convert", "a.eps"}).jobs, 0);
    EXPECT_EQ(parse({"--convert", "-j", "3", "a.eps"}).jobs, 3);
    EXPECT_EQ(parse({"--convert", "-j4", "a.eps"}).jobs, 4);
    EXPECT_EQ(parse({"--convert", "--jobs", "5", "a.eps"}).jobs, 5);
    EXPECT_EQ(parse({"--convert", "--jobs=6", "a.eps"}).jobs, 6);
    // -j consumes its value, so "1" is not taken as a path.
    EXPECT_EQ(parse({"--convert", "-j", "1", "a.eps"}).paths, QStringList{u"a.eps"_s});
}

TEST(CommandLine, workersAreNoMoreThanTheFilesNorFourPerProcessorAndALoweredAskIsSaid)
{
    // From the table, asked 0 gives the lesser of processors and entries. An ask is capped at four
    // per processor and at the number of entries, and a note appears only when an ask was lowered.
    // For example, 9 asked with 2 processors gives 8. With 0 processors and one entry, 5 is
    // lowered to 1 for one per file.
    const struct
    {
        int asked, entries, processors;
        int workers;
        const char *note;
    } table[] = {
        {0, 100, 6, 6, ""},
        {0, 3, 6, 3, ""},
        {2, 100, 6, 2, ""},
        {24, 100, 6, 24, ""},
        {1024, 6, 2, 6, "--jobs 1024 lowered to 6 (one per file)"},
        {1024, 100, 6, 24, "--jobs 1024 lowered to 24 (four per processor)"},
        {9, 100, 2, 8, "--jobs 9 lowered to 8 (four per processor)"},
        {5, 1, 0, 1, "--jobs 5 lowered to 1 (one per file)"},
    };
    for (const auto &row : table) {
        const WorkerCount count = workersFor(row.asked, row.entries, row.processors);
        // The ask and entry count identify a failing row.
        EXPECT_EQ(count.workers, row.workers) << row.asked << " " << row.entries;
        EXPECT_EQ(count.note, QString::fromLatin1(row.note)) << row.asked << " " << row.entries;
    }
}

TEST(CommandLine, usageErrorsSayWhatIsWrong)
{
    // The error text is checked word for word, since the program prints it.
    EXPECT_EQ(parse({"--convert", "--bogus", "a.eps"}).error, u"unknown option --bogus"_s);
    EXPECT_EQ(parse({"--convert"}).error, u"no files or folders to convert"_s);
}

} // namespace
