// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/OutputName.h"
#include "platform/RuntimeError.h"

#include <gtest/gtest.h>

namespace {

// Checks outputPathFor against a table of folder texts and input paths: the result is the folder
// text joined directly to the input's last path part, with the text after that part's final dot
// replaced by "pdf". For example, "/out/" and "/eps/a..eps" give "/out/a..pdf". Each NamingCase
// row becomes one parameterised test, named by its first field. A separate test checks that an
// input whose last part has no dot throws RuntimeError.
struct NamingCase
{
    const char *name; // as the test list shows the case
    const char *folder;
    const char *input;
    const char *expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row prints as folder +
// input -> expected instead of raw bytes.
void PrintTo(const NamingCase &c, std::ostream *out)
{
    *out << '"' << c.folder << "\" + \"" << c.input << "\" -> \"" << c.expected << '"';
}

class OutputNaming : public ::testing::TestWithParam<NamingCase>
{
};

TEST_P(OutputNaming, joinsFolderTextAndBaseName)
{
    const NamingCase c = GetParam();
    EXPECT_EQ(outputPathFor(QString::fromUtf8(c.folder), QString::fromUtf8(c.input)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputNaming,
    ::testing::Values(
        NamingCase{"plainName", "/out/", "/eps/chart.eps", "/out/chart.pdf"},
        NamingCase{"severalDots", "/out/", "/eps/report.rev.final.eps",
                   "/out/report.rev.final.pdf"},
        NamingCase{"trailingDot", "/out/", "/eps/name.", "/out/name.pdf"},
        NamingCase{"onlyAnExtension", "/out/", "/eps/.eps", "/out/.pdf"},
        NamingCase{"twoDotsInARow", "/out/", "/eps/a..eps", "/out/a..pdf"},
        NamingCase{"otherFolder", "/out/", "/data/a.b.eps", "/out/a.b.pdf"},
        // No separator is added after a folder text without "/".
        NamingCase{"folderTextWithoutSlash", "/out", "/eps/chart.eps", "/outchart.pdf"},
        NamingCase{"noFolderText", "", "chart.eps", "chart.pdf"},
        NamingCase{"dotInTheInputFolder", "/out/", "/eps.d/plain.eps", "/out/plain.pdf"},
        NamingCase{"nonAsciiNames", "/ausgabe/", "/eps/Grüße.eps", "/ausgabe/Grüße.pdf"}),
    [](const ::testing::TestParamInfo<NamingCase> &info) { return std::string(info.param.name); });

TEST(OutputNamingFailure, nameWithoutDotHasNoBaseName)
{
    // None of these has a dot in its last part: "/eps/" and "" have an empty last part, and
    // "/eps.d/README" has its dot only in the folder, so that dot does not count.
    for (const char *input : {"/eps/README", "/eps/", "", "/eps.d/README"}) {
        try {
            outputPathFor(QStringLiteral("/out/"), QString::fromUtf8(input));
            // This is reached only when outputPathFor returned normally.
            ADD_FAILURE() << "no error for " << input;
        } catch (const RuntimeError &e) {
            EXPECT_EQ(e.description(), QStringLiteral("Invalid procedure call or argument"));
        }
    }
}

} // namespace
