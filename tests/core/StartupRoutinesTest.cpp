// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/StartupRoutines.h"
#include "app/CenterOnScreen.h"
#include "support/FakeClock.h"
#include "support/FakeRandom.h"
#include "support/FakeShell.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// HOME points at a new empty temporary folder for each test, so the desktop folder is at most what
// the test makes.
class DesktopTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    // The desktop folder the program finds is $HOME/Desktop.
    ScopedEnvironment scoped{"HOME", QFile::encodeName(home.path())};
};

TEST_F(DesktopTest, defaultOutputFolderIsTheDesktopWithOneSlash)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(u"Desktop"_s));
    // The desktop folder comes with one trailing slash.
    EXPECT_EQ(DefaultOutputFolder(), home.path() + u"/Desktop/"_s);
}

TEST_F(DesktopTest, withoutADesktopFolderTheHomeFolderStandsIn)
{
    // Without a Desktop folder, the home folder with a trailing slash is used; a plain file named
    // Desktop does not count.
    EXPECT_EQ(DefaultOutputFolder(), home.path() + u"/"_s);
    QFile notAFolder(home.filePath(u"Desktop"_s));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    EXPECT_EQ(DefaultOutputFolder(), home.path() + u"/"_s);
}

TEST_F(DesktopTest, specialFolderPathHandsOverTheWholeBuffer)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(u"Desktop"_s));
    const QString buffer = SpecialFolderPath(SpecialFolder::Desktop);
    const QString desktop = home.path() + u"/Desktop"_s;
    // 512 characters: the path, a NUL, then spaces up to the end; a 30 character path is followed
    // by 481 spaces.
    EXPECT_EQ(buffer.size(), 512);
    EXPECT_TRUE(buffer.startsWith(desktop + QChar(0)));
    EXPECT_EQ(buffer.mid(desktop.size() + 1), QString(512 - desktop.size() - 1, u' '));
    // A value outside the known folders gives an empty string.
    EXPECT_EQ(SpecialFolderPath(static_cast<SpecialFolder>(5)), u""_s);
}

TEST(PathExists, filesAndFoldersExistWhateverTheirName)
{
    QTemporaryDir dir;
    QFile(dir.filePath(u"file.cur"_s)).open(QIODevice::WriteOnly);
    QFile(dir.filePath(u".hidden"_s)).open(QIODevice::WriteOnly);
    // A link whose target does not exist counts as not existing, as does the empty path.
    QFile::link(dir.filePath(u"gone"_s), dir.filePath(u"dangling"_s));
    const struct
    {
        QString path;
        bool exists;
    } table[] = {
        {dir.filePath(u"file.cur"_s), true},
        {dir.filePath(u".hidden"_s), true},
        {dir.path(), true},
        {dir.filePath(u"missing"_s), false},
        {dir.filePath(u"dangling"_s), false},
        {u""_s, false},
    };
    for (const auto &row : table)
        EXPECT_EQ(PathExists(row.path), row.exists) << row.path.toStdString();
}

// Draw = floor(100 r + 1): 0.06 gives floor(7) = 7, 0.0699999 gives floor(7.99999) = 7, 0.07 gives
// 8, 0.9999999 gives 100.
TEST(HomePage, theDrawIsFloorOfAHundredTimesRPlusOne)
{
    const struct
    {
        double r;
        int n;
    } table[] = {{0.0, 1},  {0.0099, 1}, {0.06, 7}, {0.0699999, 7},
                 {0.07, 8}, {0.0599, 6}, {0.5, 51}, {0.9999999, 100}};
    for (const auto &row : table)
        EXPECT_EQ(HomePageDraw(row.r), row.n) << row.r;
}

// The address opens only when 7 is drawn, that is for r from 0.06 up to below 0.07. The generator
// is seeded once with the clock's seconds, and the shell is asked for nothing else.
TEST(HomePage, opensTheAddressOnlyWhenSevenIsDrawn)
{
    const struct
    {
        double r;
        bool opens;
    } table[] = {{0.06, true}, {0.065, true}, {0.07, false}, {0.05, false}, {0.0, false}};
    for (const auto &row : table) {
        FakeClock clock;
        clock.seconds = 45296.25;
        FakeRandom random;
        random.draws = {row.r};
        FakeShell shell;
        MaybeOpenHomePage(clock, random, shell);
        EXPECT_EQ(random.seeds, std::vector<double>{45296.25});
        EXPECT_EQ(shell.opened,
                  row.opens ? QStringList{u"https://pressling.example/"_s} : QStringList())
            << row.r;
        EXPECT_TRUE(shell.calls.empty());
    }
}

// Position = screen origin + (screen size - window size) / 2, kept with its halves: (1920-536)/2 =
// 692 and (1080-333)/2 = 373.5. A window larger than the screen gives negative places, and a
// screen at x 1920 adds 1920.
TEST(CenterOnScreen, halvesAreKeptAndNothingIsClamped)
{
    const struct
    {
        QRectF screen;
        QSizeF window;
        QPointF place;
    } table[] = {
        {{0, 0, 1920, 1080}, {536, 333}, {692, 373.5}},
        {{0, 0, 800, 600}, {1000, 700}, {-100, -50}},
        {{0, 0, 536, 400}, {536, 333}, {0, 33.5}},
        {{0, 0, 535, 333}, {536, 333}, {-0.5, 0}},
        {{1920, 0, 1280, 1024}, {536, 333}, {1920 + 372, 345.5}},
    };
    for (const auto &row : table)
        EXPECT_EQ(CentredPosition(row.screen, row.window), row.place);
}

} // namespace
