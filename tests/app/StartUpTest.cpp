// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/AppHarness.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The output folder box, which the start-up tests read and type into.
QLineEdit *text1(const AppHarness &app)
{
    return app.control<QLineEdit>("outputFolderEdit");
}

TEST(StartUp, firstRunShowsTheDesktopFolderAndStoresIt)
{
    QTemporaryDir home;
    // HOME points at an empty temporary folder, so the desktop found is the one made just below;
    // the scoped variable restores HOME afterwards.
    ScopedEnvironment scoped("HOME", QFile::encodeName(home.path()));
    ASSERT_TRUE(QDir(home.path()).mkdir(u"Desktop"_s));
    AppHarness app;
    app.start();
    // The folder is shown with a trailing slash, and that same text is what gets stored.
    const QString desktop = home.path() + u"/Desktop/"_s;
    EXPECT_EQ(text1(app)->text(), desktop);
    EXPECT_EQ(app.settings.storedOutputFolder(), desktop);
    // Exactly one write, of the desktop path.
    EXPECT_EQ(app.settings.writes, QStringList{desktop});
}

TEST(StartUp, aStoredFolderIsShownExactlyAsStored)
{
    // A missing folder, a relative name with quotes and a comma, and non-Latin text are all shown
    // verbatim, never checked or normalised.
    for (const QString &stored :
         {u"/srv/pdf"_s, u"/no/such/folder/"_s, u"relative, \"odd\" @name"_s, u"/data/日本/"_s}) {
        AppHarness app;
        app.settings.values[FakeSettingsStore::outputFolder] = stored;
        app.start();
        EXPECT_EQ(text1(app)->text(), stored);
        // The box changed from empty, so the same text went back to the store.
        EXPECT_EQ(app.settings.writes, QStringList{stored});
        EXPECT_EQ(app.settings.storedOutputFolder(), stored);
    }
}

// With the stored text empty, the box does not change from empty, so nothing is written back.
TEST(StartUp, aStoredEmptyTextStaysEmpty)
{
    AppHarness app;
    app.settings.values[FakeSettingsStore::outputFolder] = u""_s;
    app.start();
    EXPECT_EQ(text1(app)->text(), u""_s);
    EXPECT_TRUE(app.settings.writes.isEmpty());
    EXPECT_EQ(app.settings.storedOutputFolder(), u""_s);
}

TEST(StartUp, aStoreThatCannotBeWrittenIsNotReportedAndTheBoxStillWorks)
{
    AppHarness app;
    // The store refuses every write, yet start-up and typing go on and no dialog is shown.
    app.settings.writable = false;
    app.settings.values[FakeSettingsStore::outputFolder] = u"/out/"_s;
    app.start();
    EXPECT_EQ(text1(app)->text(), u"/out/"_s);
    text1(app)->setFocus();
    // Typing one character appends it to the stored text, and the window reads the box's current
    // text.
    QTest::keyClicks(text1(app), u"x"_s);
    EXPECT_EQ(text1(app)->text(), u"/out/x"_s);
    EXPECT_EQ(app.window->outputFolderText(), u"/out/x"_s);
    EXPECT_TRUE(app.dialogs.shown.empty());
}

TEST(StartUp, theHandPointerIsLoadedWhenItsFileIsThere)
{
    AppHarness app;
    app.folder.addShipped(u"HAND-M.CUR"_s);
    app.start();
    ASSERT_TRUE(app.window->mouseIcon().has_value());
    // The loaded pointer image measures 32 by 32 pixels.
    EXPECT_EQ(app.window->mouseIcon()->pixmap().size(), QSize(32, 32));
}

// Three cases, each on a fresh harness: no file, a file that is not a cursor, and a folder by that
// name.
TEST(StartUp, aMissingOrUnloadableHandPointerLeavesMouseIconEmpty)
{
    AppHarness missing;
    missing.start();
    EXPECT_FALSE(missing.window->mouseIcon().has_value());

    AppHarness broken;
    broken.folder.write(u"HAND-M.CUR"_s, "not a cursor");
    broken.start();
    EXPECT_FALSE(broken.window->mouseIcon().has_value());

    AppHarness folder;
    folder.folder.makeFolder(u"HAND-M.CUR"_s);
    folder.start();
    EXPECT_FALSE(folder.window->mouseIcon().has_value());
}

// Rows just below and at the edge: a draw of 0.06 opens the page, while 0.07 and 0.5 do not.
TEST(StartUp, theHomePageOpensWhenTheTimeSeededDrawIsSeven)
{
    const struct
    {
        double r;
        bool opens;
    } table[] = {{0.06, true}, {0.07, false}, {0.5, false}};
    for (const auto &row : table) {
        AppHarness app;
        app.clock.seconds = 3600.5;
        app.random.draws = {row.r};
        app.start();
        // The random source is seeded exactly once, with the clock's seconds.
        EXPECT_EQ(app.random.seeds, std::vector<double>{3600.5});
        EXPECT_EQ(app.shell.opened,
                  row.opens ? QStringList{u"https://pressling.example/"_s} : QStringList());
        // The opened list is the only effect: no other shell call is made.
        EXPECT_TRUE(app.shell.calls.empty());
    }
}

TEST(StartUp, theWindowIsCentredCaptionedAndHasItsIcon)
{
    AppHarness app;
    MainWindow &window = app.start();
    // Measured as shown, frame and all. The offscreen platform, like a
    // window manager, frames a window only once it is shown (2 pixels each
    // side): a window centred by its bare size stands 2 pixels off.
    const QRect frame = window.frameGeometry();
    // Without a frame the check below would measure the bare window and could not tell the two
    // centrings apart.
    ASSERT_NE(frame.size(), window.size()) << "no frame around the window";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Twice the distance between the centres, so a half pixel stays whole.
    const QPoint offCentre(2 * frame.left() + frame.width() - 2 * screen.left() - screen.width(),
                           2 * frame.top() + frame.height() - 2 * screen.top() - screen.height());
    // A total of 2 allows a single pixel off along one axis, or half a pixel along each.
    EXPECT_LE(offCentre.manhattanLength(), 2)
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " on a screen of " << screen.width() << "x" << screen.height();
    EXPECT_EQ(window.windowTitle(), u"Pressling"_s);
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST(ShutDown, closingTheWindowWritesNothing)
{
    AppHarness app;
    app.settings.values[FakeSettingsStore::outputFolder] = u"/out/"_s;
    app.start();
    text1(app)->setText(u"/typed/"_s);
    // Typing has already written its text; closing must add nothing after that.
    const QStringList before = app.settings.writes;
    EXPECT_TRUE(app.window->close());
    EXPECT_FALSE(app.window->isVisible());
    app.window.reset();
    EXPECT_EQ(app.settings.writes, before);
    // The stored value is the one typing wrote, not anything written at close.
    EXPECT_EQ(app.settings.storedOutputFolder(), u"/typed/"_s);
}

} // namespace
