// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionRun.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The window's pointer states as plain ints, passed to setMousePointer() and compared with
// mousePointer(). They are states, not Qt cursor shapes.
constexpr int Default = CommandWindow::DefaultPointer;
constexpr int Busy = CommandWindow::BusyPointer;
constexpr int Hand = CommandWindow::CustomPointer;

// A move with no button held, delivered as the window system delivers it:
// through Qt's dispatch, which passes a move a control ignores on to its
// container.
void moveOver(QWidget *widget, QPoint at)
{
    // The global position comes from mapToGlobal so the event carries both coordinates. sendEvent
    // delivers it at once, so pointer() can be checked on the very next line.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Moves over the centre of the widget's own rect, in the widget's own coordinates.
void moveOver(QWidget *widget)
{
    moveOver(widget, widget->rect().center());
}

void enter(QWidget *widget, QPoint at)
{
    // The same local point serves as both the local and the scene position. The event is delivered
    // at once, like a move.
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

// Fixture that starts the app on demand and reads the window's pointer state after synthetic moves
// and enters.
class PointerFeedbackTest : public ::testing::Test
{
protected:
    void start() { app.start(); }

    // Maps a name to the widget that actually receives mouse moves. For "mainWindow" that is the
    // window itself, and for "inputListView" it is the tree's viewport, because moves over a
    // scroll area's content go to its viewport. Any other name gives the named control.
    QWidget *surface(const char *name)
    {
        if (QByteArrayView(name) == "mainWindow")
            return app.window.get();
        if (QByteArrayView(name) == "inputListView")
            return app.control<QTreeView>(name)->viewport();
        return app.control<QWidget>(name);
    }

    // Reads the window's pointer state, not the cursor shape Qt shows.
    int pointer() const { return app.window->mousePointer(); }

    AppHarness app;
};

// The six buttons over which the hand is expected.
const char *const Buttons[] = {"addFilesButton", "startButton", "addFolderButton",
                               "browseButton",   "clearButton", "samplesButton"};

TEST_F(PointerFeedbackTest, buttonsShowTheHandAndEveryOtherSurfaceTheOrdinaryPointer)
{
    start();
    const struct
    {
        const char *surface;
        int from;
        int to;
    } table[] = {
        {"addFilesButton", Default, Hand},   {"startButton", Default, Hand},
        {"addFolderButton", Default, Hand},  {"browseButton", Default, Hand},
        {"clearButton", Default, Hand},      {"samplesButton", Default, Hand},
        {"addFilesButton", Hand, Hand},      {"mainWindow", Hand, Default},
        {"outputFolderBox", Hand, Default},  {"inputListView", Hand, Default},
        {"outputFolderEdit", Hand, Default}, {"mainWindow", Default, Default},
        {"progressBar", Hand, Hand},         {"progressBar", Default, Default},
    };
    for (const auto &row : table) {
        app.window->setMousePointer(row.from);
        QWidget *target = surface(row.surface);
        // The window's and the frame's own surfaces are their margins, away
        // from the controls they hold.
        const bool container = QByteArrayView(row.surface) == "mainWindow" ||
                               QByteArrayView(row.surface) == "outputFolderBox";
        moveOver(target, container ? QPoint(3, 3) : target->rect().center());
        // The streamed surface name and start state identify which row failed.
        EXPECT_EQ(pointer(), row.to) << row.surface << " from " << row.from;
    }
}

TEST_F(PointerFeedbackTest, theListsHeaderIsPartOfTheList)
{
    start();
    app.window->setMousePointer(Hand);
    QHeaderView *header = app.control<QTreeView>("inputListView")->header();
    // A move over the header's viewport counts as a move over the list, so Hand drops to Default.
    moveOver(header->viewport());
    EXPECT_EQ(pointer(), Default);
}

TEST_F(PointerFeedbackTest, enteringStraightOntoAButtonKeepsTheHand)
{
    start();
    auto *button = app.control<QPushButton>("samplesButton");
    const QPoint onButton = button->mapTo(app.window.get(), button->rect().center());
    app.window->setMousePointer(Hand);
    // Entering the window at a point that lies over the button, and then entering the button
    // itself, must keep the hand. Entering the window at its margin then drops it.
    enter(app.window.get(), onButton);
    enter(button, button->rect().center());
    EXPECT_EQ(pointer(), Hand);
    enter(app.window.get(), QPoint(3, 3));
    EXPECT_EQ(pointer(), Default);
}

TEST_F(PointerFeedbackTest, theHourglassIsNeverReplaced)
{
    start();
    app.window->setMousePointer(Busy);
    for (const char *name :
         {"addFilesButton", "startButton", "addFolderButton", "browseButton", "clearButton",
          "samplesButton", "inputListView", "outputFolderEdit", "progressBar"})
        moveOver(surface(name));
    // Containers are moved over at their margin, as in the table test.
    moveOver(surface("mainWindow"), QPoint(3, 3));
    moveOver(surface("outputFolderBox"), QPoint(3, 3));
    enter(surface("startButton"), QPoint(5, 5));
    // After every move and an enter onto a button, Busy still stands.
    EXPECT_EQ(pointer(), Busy);
}

TEST_F(PointerFeedbackTest, theBusyCursorShowsOverEveryControlAndTheirOwnComeBackAfter)
{
    start();
    auto *text = app.control<QLineEdit>("outputFolderEdit");
    // The edit has its own I-beam cursor before the busy state. This is an ASSERT because the
    // later checks rely on it coming back.
    ASSERT_EQ(text->cursor().shape(), Qt::IBeamCursor);
    app.window->setMousePointer(Busy);
    EXPECT_EQ(app.window->cursor().shape(), Qt::WaitCursor);
    // While busy, even a control with a cursor of its own shows the wait cursor.
    EXPECT_EQ(text->cursor().shape(), Qt::WaitCursor);
    for (const char *name : Buttons)
        EXPECT_EQ(surface(name)->cursor().shape(), Qt::WaitCursor) << name;
    EXPECT_EQ(surface("inputListView")->cursor().shape(), Qt::WaitCursor);

    app.window->setMousePointer(Default);
    // Leaving the busy state restores each control's own shape and the window's arrow.
    EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
    // Hand tracking works again once the busy state is over.
    moveOver(surface("addFolderButton"));
    EXPECT_EQ(pointer(), Hand);
    moveOver(surface("mainWindow"), QPoint(3, 3));
    EXPECT_EQ(pointer(), Default);
}

TEST_F(PointerFeedbackTest, aRunKeepsTheHourglassAndTheHandComesBackAfterIt)
{
    start();
    app.window->inputList().add(u"/eps/a.eps"_s);
    // Closing the rasteriser gate holds the run open, so the busy state can be seen in the middle
    // of the run. open() lets the run finish.
    app.rasteriser.gate.close();
    QTest::mouseClick(app.control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY(app.window->conversionRun().isRunning());
    // The run sets Busy by itself, without any mouse move.
    EXPECT_EQ(pointer(), Busy);
    moveOver(surface("addFilesButton"));
    moveOver(surface("outputFolderEdit"));
    EXPECT_EQ(pointer(), Busy);
    app.rasteriser.gate.open();
    EXPECT_EVENTUALLY(!app.window->conversionRun().isRunning());
    // When the run ends the state goes back to Default, and the next move over a button shows the
    // hand again.
    EXPECT_EQ(pointer(), Default);
    moveOver(surface("addFilesButton"));
    EXPECT_EQ(pointer(), Hand);
}

TEST_F(PointerFeedbackTest, theHandComesFromTheCursorFile)
{
    // The shipped cursor file is added to the harness folder before start, so it is there when the
    // window starts.
    app.folder.addShipped(u"HAND-M.CUR"_s);
    start();
    moveOver(surface("browseButton"));
    ASSERT_EQ(pointer(), Hand);
    const QCursor shown = app.window->cursor();
    // The hand is shown as a bitmap cursor whose hot spot is that of the loaded icon.
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), app.window->mouseIcon()->hotSpot());
    // A button has no cursor of its own and shows the window's.
    EXPECT_EQ(surface("browseButton")->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(PointerFeedbackTest, withoutTheCursorFileTheHandStateShowsTheArrow)
{
    start();
    moveOver(surface("browseButton"));
    EXPECT_EQ(pointer(), Hand);
    // Without the file, mouseIcon() is empty and the Hand state is drawn with the ordinary arrow
    // shape.
    EXPECT_FALSE(app.window->mouseIcon().has_value());
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
