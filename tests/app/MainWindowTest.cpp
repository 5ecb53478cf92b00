// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/MainWindow.h"
#include "app/EntryStateModel.h"
#include "app/FocusRing.h"
#include "convert/ConversionRun.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "inputs/TimeSlice.h"
#include "support/AppHarness.h"
#include "support/ListEntries.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoro/QCoroSignal>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The first line of each box: a run that went well says "Done." first.
QStringList firstLines(const QStringList &texts)
{
    QStringList lines;
    // Boxes break their lines with '\r', so section 0 is everything before the first one:
    // "Done.\rThe PDFs are in /out." gives "Done.".
    for (const QString &text : texts)
        lines.append(text.section(u'\r', 0, 0));
    return lines;
}

// The constructor starts the harness before each test. The members below are references into the
// harness, so a test can write dialogs.shown for app.dialogs.shown. Because window refers to the
// harness's own unique_ptr, window.reset() destroys the window the harness holds.
class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest() { app.start(); }

    // Looks a control up by its object name through the harness; the tests assert the result is
    // not null where they go on to use it.
    template <typename T> T *control(const char *name) { return app.control<T>(name); }

    AppHarness app;
    FakeDialogs &dialogs = app.dialogs;
    FakeRasteriser &rasteriser = app.rasteriser;
    FakePrinter &printer = app.printer;
    std::unique_ptr<MainWindow> &window = app.window;
};

// One control's expected place. A null caption marks a control that is not a captioned button, and
// its text and font are then left unchecked.
struct Placement
{
    const char *name;
    const char *caption;
    QRect geometry; // in the window, pixels at 96 dpi
};

TEST_F(MainWindowTest, everyControlSitsWhereTheLayoutPutsIt)
{
    // The columns add up to the window's width of 536: 8 margin + 520 + 8. The paired buttons fill
    // it too: 8 + 256 = 264, an 8-pixel gap, then 272 + 256 = 528.
    const Placement table[] = {
        {"inputListView", nullptr, {8, 8, 520, 121}},
        {"progressBar", nullptr, {8, 300, 520, 27}},
        {"addFilesButton", "&Add EPS File(s)", {8, 135, 256, 27}},
        {"addFolderButton", "Add All EPS File(s) In &Folder", {272, 135, 256, 27}},
        {"clearButton", "C&lear List", {8, 170, 256, 27}},
        {"samplesButton", "Load &Sample/Example Files", {272, 170, 256, 27}},
        {"startButton", "S&tart Converting To PDF", {8, 264, 520, 27}},
        {"outputFolderBox", nullptr, {8, 202, 520, 54}},
        {"outputFolderEdit", nullptr, {24, 222, 444, 23}},
        {"browseButton", "&...", {472, 222, 40, 23}},
    };
    for (const Placement &p : table) {
        auto *widget = control<QWidget>(p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible()) << p.name;
        EXPECT_TRUE(widget->isEnabled()) << p.name;
        // Mapping the control's origin to the window makes nesting irrelevant: the edit and the
        // "..." button are compared in window pixels even though they sit inside the group box at
        // (8, 202).
        const QRect inWindow(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        EXPECT_EQ(inWindow, p.geometry) << p.name;
        if (p.caption) {
            auto *button = qobject_cast<QPushButton *>(widget);
            ASSERT_NE(button, nullptr) << p.name;
            EXPECT_EQ(button->text(), QString::fromUtf8(p.caption));
            // Every captioned button is bold Arial at 11.25 points, which is 15 pixels at 96 dpi.
            EXPECT_EQ(button->font().family(), u"Arial"_s);
            EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
            EXPECT_TRUE(button->font().bold());
            EXPECT_TRUE(button->toolTip().isEmpty()) << p.name;
        }
    }
    EXPECT_EQ(control<QGroupBox>("outputFolderBox")->title(), u"Save PDF(s) To This Folder"_s);
    // Every button has an Alt key of its own.
    QSet<QKeySequence> mnemonics;
    // QKeySequence::mnemonic gives the Alt key that a '&' marks, or an empty sequence when there
    // is none. A missing or repeated key fails the check, and a repeat also leaves the set one
    // short of the six.
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        EXPECT_FALSE(key.isEmpty() || mnemonics.contains(key))
            << button->objectName().toStdString();
        mnemonics.insert(key);
    }
    EXPECT_EQ(mnemonics.size(), 6);
}

TEST_F(MainWindowTest, windowHasAFixedClientAreaAndItsCaption)
{
    // 536 matches the width the placement table adds up to. Equal minimum and maximum sizes are
    // what keep the window from being resized.
    EXPECT_EQ(window->size(), QSize(536, 333));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), u"Pressling"_s);
    EXPECT_EQ(window->font().family(), u"Arial"_s);
    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), 9);
    EXPECT_TRUE(window->font().bold());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(window->windowIcon().pixmap(32).isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32).isNull());
    // One size only: minimise and close, nothing to maximise.
    const auto buttons = Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    // The mask keeps only the three hints in question, so the result equals minimise plus close
    // exactly when maximise is absent.
    EXPECT_EQ(window->windowFlags() & (buttons | Qt::WindowMaximizeButtonHint), buttons);
}

TEST_F(MainWindowTest, listShowsOneUnsortedColumnWithItsToolTip)
{
    auto *list = control<QTreeView>("inputListView");
    EXPECT_EQ(list->toolTip(),
              u"Drag and drop files here. Double-click item to remove it. Move bar to right and "
              "out of window to reveal full names."_s);
    EXPECT_EQ(list->toolTip().size(), 115);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), u"EPS File(s)"_s);
    // The column is narrower than the 520-pixel view. The tooltip tells the user to drag this
    // divider to reveal full names, and the divider test below starts from the same 467.
    EXPECT_EQ(list->header()->sectionSize(0), 467);
    EXPECT_FALSE(list->isSortingEnabled());
    // /z.eps is added before /a.eps and stays first, so the view does not sort.
    window->inputList().addMany({u"/z.eps"_s, u"/a.eps"_s});
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), u"/z.eps"_s);
}

TEST_F(MainWindowTest, tabOrderRunsAsTheEyeReadsFromTheListWhichHasTheFocusAtStart)
{
    EXPECT_EQ(window->focusWidget(), control<QWidget>("inputListView"));
    const char *order[] = {"inputListView", "addFilesButton",   "addFolderButton", "clearButton",
                           "samplesButton", "outputFolderEdit", "browseButton",    "startButton"};
    // Walks the focus chain from the list as Tab would, skipping widgets that take no focus or are
    // hidden; each stop must be the next name in the order.
    QWidget *first = control<QWidget>(order[0]);
    QWidget *widget = first;
    for (size_t i = 1; i < std::size(order); ++i) {
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            widget = widget->nextInFocusChain();
        EXPECT_EQ(widget->objectName(), QString::fromLatin1(order[i]));
    }
}

TEST_F(MainWindowTest, theControlsWithoutWordsOfTheirOwnHaveAccessibleNames)
{
    // The list, the edit, the "..." button and the bar carry no words that name them. Each must
    // have a role, a name and a non-empty description for assistive tools; the edit takes the
    // group box's title as its name.
    const struct
    {
        const char *control;
        QAccessible::Role role;
        QString name;
    } table[] = {
        {"inputListView", QAccessible::Tree, u"EPS files to convert"_s},
        {"outputFolderEdit", QAccessible::EditableText, u"Save PDF(s) To This Folder"_s},
        {"browseButton", QAccessible::Button, u"Choose output folder"_s},
        {"progressBar", QAccessible::ProgressBar, u"Conversion progress"_s},
    };
    for (const auto &row : table) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(
            window->findChild<QWidget *>(QString::fromLatin1(row.control)));
        ASSERT_NE(face, nullptr) << row.control;
        EXPECT_EQ(face->role(), row.role) << row.control;
        EXPECT_EQ(face->text(QAccessible::Name), row.name) << row.control;
        EXPECT_FALSE(face->text(QAccessible::Description).isEmpty()) << row.control;
    }
}

TEST_F(MainWindowTest, startWithAnEmptyListSaysNoFilesAdded)
{
    // Clicking start with no entries gives one box and no run, titled with the window's caption.
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(dialogs.messages(), QStringList{u"No files added."_s});
    EXPECT_EQ(dialogs.shown[0].title, u"Pressling"_s);
}

TEST_F(MainWindowTest, startConvertsTheListedFilesAndLeavesTheBarAtZero)
{
    // With the trailing slash, /out/ is a folder. Each PDF takes its input's base name with .pdf,
    // and the box names the folder without the slash.
    window->findChild<QLineEdit *>(u"outputFolderEdit"_s)->setText(u"/out/"_s);
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(dialogs.messages(), QStringList{u"Done.\rThe PDFs are in /out."_s});
    EXPECT_EQ(printer.printed, (QStringList{u"/out/a.pdf"_s, u"/out/b.pdf"_s}));
    // After the run the bar is back at 0 and the pointer value is back at 0.
    EXPECT_EQ(control<QProgressBar>("progressBar")->value(), 0);
    EXPECT_EQ(window->mousePointer(), 0);
}

TEST_F(MainWindowTest, theClosingBoxListsUpToFifteenFilesThatGotNoPdf)
{
    // The fake rasteriser fails any input with "bad" in its path. It calls no trap, so each failed
    // line gives the generic reason that no image was made.
    rasteriser.behaviour = [](QString input, ErrorTrap &) -> QCoro::Task<bool> {
        co_return !input.contains(u"bad"_s);
    };
    window->inputList().add(u"/eps/good.eps"_s);
    QString listed;
    // 17 bad files after one good one: the box lists the first 15, each after a '\r', and counts
    // the other two as "and 2 more"; 1 of 18 were converted.
    for (int k = 1; k <= 17; ++k) {
        window->inputList().add(u"/eps/bad%1.eps"_s.arg(k));
        if (k <= 15)
            listed += u"\r/eps/bad%1.eps - The rasterising script made no image."_s.arg(k);
    }
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(dialogs.messages(),
                         QStringList{u"Converted 1 of 18 files.\r\rThese files got no PDF:"_s +
                                     listed + u"\rand 2 more"_s});
    // The box stays Information even when most files failed.
    EXPECT_EQ(dialogs.shown.back().style, Dialogs::BoxStyle::Information);
}

TEST_F(MainWindowTest, theDoneBoxSaysWhereThePdfsWent)
{
    const struct
    {
        QString folderText;
        QString said;
    } table[] = {
        {u"/out/"_s, u"Done.\rThe PDFs are in /out."_s},
        // A folder typed without its "/" starts every PDF's name.
        {u"/out/out8"_s, u"Done.\rThe PDFs are in /out, their names starting with \"out8\"."_s},
    };
    // One entry serves both rows. Clearing the shown boxes before each click leaves only that
    // run's box in messages().
    window->inputList().add(u"/eps/a.eps"_s);
    for (const auto &row : table) {
        dialogs.shown.clear();
        control<QLineEdit>("outputFolderEdit")->setText(row.folderText);
        QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(dialogs.messages(), QStringList{row.said});
    }
}

TEST_F(MainWindowTest, theClosingBoxShowsAndSavesEveryFileThatGotNoPdf)
{
    rasteriser.behaviour = [](QString input, ErrorTrap &) -> QCoro::Task<bool> {
        co_return !input.contains(u"bad"_s);
    };
    window->inputList().add(u"/eps/good.eps"_s);
    // The details text ends each line with '\n', unlike the box's '\r'. The saved list puts
    // tab-separated fields on each line, in the order built here.
    QString details;
    QByteArray lines;
    for (int k = 1; k <= 17; ++k) {
        window->inputList().add(u"/eps/bad%1.eps"_s.arg(k));
        details += u"/eps/bad%1.eps - The rasterising script made no image.\n"_s.arg(k);
        lines += "failed\t/eps/bad" + QByteArray::number(k) +
                 ".eps\t0\tThe rasterising script made no image.\n";
    }
    QTemporaryDir saved;
    const QString list = saved.filePath(u"failed.txt"_s);
    // Show Details, Save List, Save List where nothing can be written, OK.
    dialogs.actionAnswers = {1, 2, 2, -1};
    // The first save answer is a file in the temporary folder. The second lies under a "gone"
    // folder that is never made, so that save cannot write.
    dialogs.saveAnswers = {list, saved.filePath(u"gone/failed.txt"_s)};
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    // Waits until the run has ended and every scripted action answer has been used.
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning() && dialogs.actionAnswers.empty());

    QStringList kinds;
    for (const auto &shown : dialogs.shown)
        kinds.append(shown.kind);
    // Traced: the closing box, Show Details opens the text, the box again, Save List asks for a
    // path, the box again, Save List asks again and the write fails, the warning, and the box once
    // more, answered OK.
    EXPECT_EQ(kinds, (QStringList{u"message"_s, u"text"_s, u"message"_s, u"save"_s, u"message"_s,
                                  u"save"_s, u"message"_s, u"message"_s}));
    EXPECT_EQ(dialogs.shown[0].actions,
              (QStringList{u"Open Output Folder"_s, u"Show &Details..."_s, u"Save &List..."_s}));
    EXPECT_EQ(dialogs.shown[1].text, details);
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), lines);
    // A list that could not be written says so, and the closing box comes back.
    EXPECT_EQ(dialogs.shown[6].style, Dialogs::BoxStyle::Warning);
    EXPECT_TRUE(dialogs.shown[6].text.startsWith(u"The list was not saved to "_s));
    // The box shown last carries the same text as the first, so the failed save lost nothing.
    EXPECT_EQ(dialogs.shown[7].text, dialogs.shown[0].text);
}

TEST_F(MainWindowTest, theStopQuestionStopsAtOnceAndNeverOutlivesTheRun)
{
    auto *start = control<QPushButton>("startButton");
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    // With the gate closed, the rasteriser holds on its first entry, so the second click lands
    // during the run and asks the stop question.
    rasteriser.gate.close();
    QTest::mouseClick(start, Qt::LeftButton);
    // Left unanswered, the question closes as No when the run ends.
    dialogs.holdQuestions = true;
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(dialogs.questionOpen());
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_FALSE(dialogs.questionOpen());
    // The first run shows the question and then its own "Done.": the run went on, and the question
    // closed by itself.
    EXPECT_EQ(firstLines(dialogs.messages()), (QStringList{u"Stop converting now?"_s, u"Done."_s}));

    // Yes gives up the current entry at once.
    dialogs.holdQuestions = false;
    rasteriser.gate.close();
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_EQ(rasteriser.cancels, 1);
    // Three inputs in all: a and b from the first run, then only a from the second, which stops
    // when the question is answered Yes and cancels once, so b is never rasterised.
    EXPECT_EQ(rasteriser.inputs.size(), 3);
    EXPECT_TRUE(dialogs.messages().constLast().startsWith(u"Conversion stopped.\r\r"_s));
}

TEST_F(MainWindowTest, editsDuringARunLeaveTheRunItsEntriesAndItsFolder)
{
    auto *folder = control<QLineEdit>("outputFolderEdit");
    folder->setText(u"/out/"_s);
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s});
    rasteriser.gate.close();
    // The run starts with a, b and c and the folder /out/; everything done below happens while the
    // gate holds it on a.
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    // Rows removed, rows added and the folder typed over while a runs.
    QTest::mouseClick(control<QPushButton>("clearButton"), Qt::LeftButton);
    window->inputList().addMany({u"/eps/new.eps"_s, u"/eps/newer.eps"_s});
    folder->setText(u"/"_s);
    // The typed keys append to "/", giving /tmp/capture.
    QTest::keyClicks(folder, u"tmp/capture"_s);
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());

    EXPECT_EQ(rasteriser.inputs, (QStringList{u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s}));
    // Every handshake still names /out/, not the folder typed over it.
    EXPECT_EQ(printer.handshakes, (QStringList{u"/out/a.pdf"_s, u"/out/b.pdf"_s, u"/out/c.pdf"_s}));
    EXPECT_EQ(dialogs.messages(), QStringList{u"Done.\rThe PDFs are in /out."_s});
    EXPECT_EQ(control<QProgressBar>("progressBar")->value(), 0);
    // The edits stand for the next run.
    EXPECT_EQ(window->inputList().entries(), (QStringList{u"/eps/new.eps"_s, u"/eps/newer.eps"_s}));
    EXPECT_EQ(folder->text(), u"/tmp/capture"_s);
}

TEST_F(MainWindowTest, theFocusedButtonIsRingedAndTakesReturnAndEnter)
{
    auto *button = control<QPushButton>("clearButton");
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The window must be active before the focus, and with it the ring, can move to the button.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    button->setFocus();
    ASSERT_NE(window->focusRing(), nullptr);
    EXPECT_EQ(window->focusRing()->ringed(), button);
    // Return and keypad Enter each click the focused button once, so clicked counts 2; with the
    // list empty, clearing changes nothing.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(MainWindowTest, theLastAddedRowIsScrolledIntoView)
{
    auto *list = control<QTreeView>("inputListView");
    for (int k = 0; k < 40; ++k)
        window->inputList().add(u"/eps/%1.eps"_s.arg(k));
    // 40 rows are more than the view shows, so row 39 is visible only if the view scrolled to it.
    EXPECT_EVENTUALLY(
        list->viewport()->rect().contains(list->visualRect(list->model()->index(39, 0))));
}

TEST_F(MainWindowTest, theListFollowsTheConvertingRowUntilTheUserScrollsIt)
{
    auto *list = control<QTreeView>("inputListView");
    // A row counts as shown when any part of it is inside the viewport.
    const auto shown = [&](int row) {
        return list->viewport()->rect().intersects(list->visualRect(list->model()->index(row, 0)));
    };
    for (int k = 0; k < 40; ++k)
        window->inputList().add(u"/eps/%1.eps"_s.arg(k));
    Gate held;
    held.close();
    // Only 30.eps waits, and only while the gate is closed. The run stops on row 30, which lies
    // out of sight after scrollToTop.
    rasteriser.behaviour = [&held](QString input, ErrorTrap &) -> QCoro::Task<bool> {
        if (input.endsWith(u"/30.eps"_s) && !held.isOpen())
            co_await qCoro(&held, &Gate::opened);
        co_return true;
    };
    EXPECT_EVENTUALLY(shown(39));
    list->scrollToTop();
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY(shown(30));
    // Once the user moves the bar, the view no longer follows. Rows 31 to 39 convert after the
    // gate opens, and row 0 stays in view.
    list->verticalScrollBar()->setValue(0); // the user looks at the first rows
    held.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_TRUE(shown(0));
}

TEST_F(MainWindowTest, theColumnDividerCanBeGrabbedAcrossSixPixels)
{
    QHeaderView *header = control<QTreeView>("inputListView")->header();
    QWidget *surface = header->viewport();
    const int y = header->height() / 2;
    // For each grip from 1 to 6 pixels left of the divider at 467, a 40-pixel drag must resize the
    // column to 507 = 467 + 40. The column is reset before each try.
    for (int inside = 1; inside <= 6; ++inside) {
        header->resizeSection(0, 467);
        const QPoint grip(467 - inside, y);
        QTest::mousePress(surface, Qt::LeftButton, {}, grip);
        QTest::mouseMove(surface, grip + QPoint(40, 0));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + QPoint(40, 0));
        EXPECT_EQ(header->sectionSize(0), 507) << inside << " px inside the column";
    }
}

TEST_F(MainWindowTest, closingTheWindowMidRunEndsTheRunWithoutAWord)
{
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    // Started as the button starts it, but held on to, to see the command end.
    auto command = window->conversionRun().startConverting();
    ASSERT_TRUE(window->conversionRun().isRunning());

    EXPECT_TRUE(window->close());
    window.reset(); // as the program does when its event loop ends
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(command.isReady());
    EXPECT_TRUE(dialogs.shown.empty());
    // Only a was rasterised before the close. Nothing was printed, no box came, and the busy
    // cursor was taken back.
    EXPECT_EQ(rasteriser.inputs.size(), 1);
    EXPECT_TRUE(printer.printed.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, closingTheWindowUnderABoxAnswersTheBoxAsItsEscapeWould)
{
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    // The second start during the run opens the stop question. holdQuestions keeps it open until
    // the close answers it.
    auto command = window->conversionRun().startConverting();
    dialogs.holdQuestions = true;
    auto stop = window->conversionRun().startConverting();
    ASSERT_TRUE(dialogs.questionOpen());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(dialogs.questionOpen());
    EXPECT_EVENTUALLY(stop.isReady());
    window.reset();
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(command.isReady());
    // The stop command ends with the close, and the run still rasterises nothing after a.
    EXPECT_EQ(rasteriser.inputs.size(), 1);
}

// Enter on the focused control must not redo what was just done.
TEST_F(MainWindowTest, afterARunOrAClearTheFocusIsOnTheList)
{
    auto *start = control<QPushButton>("startButton");
    auto *clear = control<QPushButton>("clearButton");
    auto *view = control<QTreeView>("inputListView");
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    start->setFocus();
    // Return on the focused start button runs both entries. Afterwards the focus is on the list,
    // so a second Return starts nothing and the inputs stay at 2.
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EVENTUALLY_EQ(firstLines(dialogs.messages()), QStringList{u"Done."_s});
    EXPECT_EQ(window->focusWidget(), view);
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rasteriser.inputs.size(), 2);

    clear->setFocus();
    // Clearing with Return also moves the focus to the list, away from the button.
    QTest::keyClick(clear, Qt::Key_Return);
    EXPECT_EQ(window->inputList().count(), 0);
    EXPECT_EQ(window->focusWidget(), view);
}

using State = EntryStateModel::State;

TEST_F(MainWindowTest, rowsShowWhatTheRunMadeOfThemAndTheFailedOnesSayWhy)
{
    // Bad inputs fail through the trap, which supplies the reason "File not found" that the row
    // and the boxes show after the path and " - ".
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (!input.contains(u"bad"_s))
            co_return true;
        co_await trap.fail(152, u"File not found"_s);
        co_return false;
    };
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/bad.eps"_s, u"/eps/c.eps"_s});
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    auto *view = control<QTreeView>("inputListView");
    const auto row = [&](int r) { return view->model()->index(r, 0); };
    EXPECT_EQ(row(0).data(EntryStateModel::StateRole), int(State::Converted));
    EXPECT_EQ(row(1).data(EntryStateModel::StateRole), int(State::Failed));
    EXPECT_EQ(row(2).data(EntryStateModel::StateRole), int(State::Converted));
    EXPECT_EQ(row(1).data().toString(), u"/eps/bad.eps"_s);
    const QString why = u"/eps/bad.eps - File not found"_s;
    EXPECT_EQ(row(1).data(Qt::ToolTipRole).toString(), why);
    EXPECT_TRUE(dialogs.messages().constLast().endsWith(u'\r' + why));

    const auto menuAction = [&](int r, const QString &text) {
        // Sends a context-menu event at the row's centre and triggers the item with the given text
        // if it is enabled. Deleting the menu lets the next call find the next menu, not this one.
        const QPoint at = view->visualRect(row(r)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        auto *menu = window->findChild<QMenu *>();
        QAction *found = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                found = action;
        EXPECT_NE(found, nullptr) << text.toStdString();
        if (found && found->isEnabled())
            found->trigger();
        delete menu;
    };
    menuAction(1, u"Why did this fail?"_s);
    EXPECT_EQ(dialogs.messages().constLast(), why);
    // Remove failed acts on the whole list, not on the clicked row: row 0 is the converted a, yet
    // bad.eps goes.
    menuAction(0, u"Remove failed"_s);
    EXPECT_EQ(entries(window->inputList()), (QStringList{u"/eps/a.eps"_s, u"/eps/c.eps"_s}));
    menuAction(0, u"Remove converted"_s);
    EXPECT_EQ(window->inputList().count(), 0);
}

// Marks, "Why did this fail?" and "Remove converted/failed" follow the files
// the run converted, not the rows they stood in when it began.
TEST_F(MainWindowTest, marksFollowTheirFilesWhateverTheListDoesDuringARun)
{
    Gate held;
    held.close();
    rasteriser.behaviour = [&held](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (input.endsWith(u"held.eps"_s) && !held.isOpen())
            co_await qCoro(&held, &Gate::opened);
        if (!input.contains(u"bad"_s))
            co_return true;
        co_await trap.fail(152, u"cannot read "_s + input);
        co_return false;
    };
    auto *view = control<QTreeView>("inputListView");
    const auto stateOf = [&](const QString &path) {
        const int position = window->inputList().entries().indexOf(path);
        return position < 0 ? State::None
                            : State(view->model()
                                        ->index(position, 0)
                                        .data(EntryStateModel::StateRole)
                                        .toInt());
    };
    const auto clickRow = [&](int row) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    };

    // A row above the running entry deleted and a file added during the run.
    window->inputList().addMany(
        {u"/eps/bad1.eps"_s, u"/eps/a.eps"_s, u"/eps/bad-held.eps"_s, u"/eps/b.eps"_s});
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    // Three inputs means the run is on bad-held.eps and held there. Row 0, bad1.eps, is then
    // selected and deleted above the running entry, and late.eps is added after the start.
    EXPECT_EVENTUALLY_EQ(rasteriser.inputs.size(), 3);
    clickRow(0);
    QTest::keyClick(view, Qt::Key_Delete);
    window->inputList().add(u"/eps/late.eps"_s);
    held.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_EQ(window->inputList().entries(), (QStringList{u"/eps/a.eps"_s, u"/eps/bad-held.eps"_s,
                                                          u"/eps/b.eps"_s, u"/eps/late.eps"_s}));
    EXPECT_EQ(stateOf(u"/eps/a.eps"_s), State::Converted);
    EXPECT_EQ(stateOf(u"/eps/bad-held.eps"_s), State::Failed);
    EXPECT_EQ(stateOf(u"/eps/b.eps"_s), State::Converted);
    // late.eps was never part of the run, so it has no mark.
    EXPECT_EQ(stateOf(u"/eps/late.eps"_s), State::None);

    const auto menuAction = [&](int row, const QString &text) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        auto *menu = window->findChild<QMenu *>();
        for (QAction *action : menu->actions())
            if (action->text() == text && action->isEnabled())
                action->trigger();
        delete menu;
    };
    // After the deletion, bad-held.eps is row 1; its reason names the file the trap was given.
    menuAction(1, u"Why did this fail?"_s);
    EXPECT_EQ(dialogs.messages().constLast(),
              u"/eps/bad-held.eps - cannot read /eps/bad-held.eps"_s);
    // Removing the converted drops a and b, wherever the clicked row is.
    menuAction(0, u"Remove converted"_s);
    EXPECT_EQ(window->inputList().entries(),
              (QStringList{u"/eps/bad-held.eps"_s, u"/eps/late.eps"_s}));

    // The list cleared and filled again with the same names during a run:
    // the new rows are other entries, and the run's marks are not theirs.
    window->inputList().clear();
    window->inputList().addMany({u"/eps/bad-held.eps"_s, u"/eps/c.eps"_s});
    held.close();
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    // Five inputs: bad1, a, bad-held and b from the first run, then bad-held again, held by the
    // closed gate.
    EXPECT_EVENTUALLY_EQ(rasteriser.inputs.size(), 5);
    QTest::mouseClick(control<QPushButton>("clearButton"), Qt::LeftButton);
    window->inputList().addMany({u"/eps/c.eps"_s, u"/eps/bad-held.eps"_s});
    held.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_EQ(stateOf(u"/eps/c.eps"_s), State::None);
    EXPECT_EQ(stateOf(u"/eps/bad-held.eps"_s), State::None);
    // Here a disabled item is skipped silently. With no marked rows, neither removal takes
    // anything, and both new entries remain.
    menuAction(0, u"Remove failed"_s);
    menuAction(0, u"Remove converted"_s);
    EXPECT_EQ(window->inputList().count(), 2);
}

TEST_F(MainWindowTest, duringARunTheBarCountsTheTitleStaysAndTheButtonStops)
{
    auto *start = control<QPushButton>("startButton");
    auto *view = control<QTreeView>("inputListView");
    auto *bar = control<QProgressBar>("progressBar");
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), u"Pressling"_s);
    EXPECT_TRUE(bar->isTextVisible());
    // The bar counts the entry being converted. Both captions put '&' before a 't', so the button
    // keeps its Alt+T while its text changes.
    EXPECT_EQ(bar->text(), u"1 of 2"_s);
    EXPECT_EQ(start->text(), u"S&top Converting"_s);
    EXPECT_EQ(view->model()->index(0, 0).data(EntryStateModel::StateRole), int(State::Converting));
    EXPECT_EQ(view->model()->index(1, 0).data(EntryStateModel::StateRole), int(State::Waiting));
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    EXPECT_EQ(window->windowTitle(), u"Pressling"_s);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(start->text(), u"S&tart Converting To PDF"_s);
}

TEST_F(MainWindowTest, aRowConvertingForSomeSecondsSaysForHowLong)
{
    auto *view = control<QTreeView>("inputListView");
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    app.clock.seconds = 86398; // the run goes on past midnight
    rasteriser.gate.close();
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    const QModelIndex first = view->model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), u"/eps/a.eps"_s);
    // The clock wraps past midnight: 86400 − 86398 + 10 = 12 seconds since the start, which shows
    // both in the row and in its tooltip.
    app.clock.seconds = 10;
    EXPECT_EVENTUALLY_EQ(first.data().toString(), u"/eps/a.eps  (converting\u2026 12 s)"_s);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), u"Converting\u2026 12 s"_s);
    rasteriser.gate.open();
    EXPECT_EVENTUALLY(!window->conversionRun().isRunning());
    // When the run ends, the row shows only its path again.
    EXPECT_EQ(first.data().toString(), u"/eps/a.eps"_s);
}

TEST_F(MainWindowTest, escapeStopsAFolderScanWhichKeepsWhatItFound)
{
    TempTree tree;
    // 50 files, ten to a folder: k / 10 puts f0 to f9 in d0 and so on up to d4.
    for (int k = 0; k < 50; ++k)
        tree.add(u"d%1/f%2.eps"_s.arg(k / 10).arg(k));
    // The scan gives way after every piece, as it would in a huge tree.
    const auto length = TimeSlice::setDefaultLength(std::chrono::milliseconds(0));
    dialogs.inputAnswers = {u"eps"_s};
    dialogs.folderAnswers = {tree.root()};
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(control<QPushButton>("addFolderButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY(window->inputList().count() > 0);
    // Escape comes once some files are listed, while the scan still has more folders to go.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    const int found = window->inputList().count();
    EXPECT_EVENTUALLY_EQ(window->mousePointer(), 0); // the scan is over
    TimeSlice::setDefaultLength(length);
    // What was found before Escape stays, and no more is added; the count must fall short of the
    // 50 files.
    EXPECT_EQ(window->inputList().count(), found);
    EXPECT_LT(found, 50);
}

TEST_F(MainWindowTest, aBadOutputFolderGivesOneBoxAndNoRun)
{
    // The fake printer refuses the folder with this text. That refusal must become the only box, a
    // warning, before any entry is rasterised or handed to the printer.
    printer.folderRefusal = u"The output folder /tmp/x/new/ does not exist: there is no /tmp/x."_s;
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s});
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(dialogs.messages(), QStringList{printer.folderRefusal});
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::BoxStyle::Warning);
    EXPECT_TRUE(rasteriser.inputs.isEmpty());
    EXPECT_TRUE(printer.handshakes.isEmpty());
    EXPECT_FALSE(window->conversionRun().isRunning());
}

TEST_F(MainWindowTest, theClosingBoxTellsOfSameNamePdfsAndOpensTheOutputFolder)
{
    window->findChild<QLineEdit *>(u"outputFolderEdit"_s)->setText(u"/out/"_s);
    // a.eps and b/a.eps both become /out/a.pdf. The box names both and says the later one stands,
    // while still counting all three as converted.
    window->inputList().addMany({u"/eps/a.eps"_s, u"/eps/b/a.eps"_s, u"/eps/c.eps"_s});
    // The scripted answer picks the box's action, which opens the output folder without its
    // trailing slash.
    dialogs.messageAnswers.push_back(Dialogs::Answer::Action);
    QTest::mouseClick(control<QPushButton>("startButton"), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(dialogs.messages(),
                         QStringList{u"Converted 3 of 3 files.\r\ra.eps and b/a.eps both made "
                                     "a.pdf; the later one stands"_s});
    EXPECT_EQ(dialogs.shown.back().action, u"Open Output Folder"_s);
    EXPECT_EQ(app.shell.opened, QStringList{u"/out"_s});
}

TEST_F(MainWindowTest, theShortcutStartsThePrinterPreferencesBesideTheProgram)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Ctrl+Comma asks the shell once to run quillmark-pdf-writer from the program's own folder
    // with --preferences.
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(app.shell.calls.size(), 1u);
    EXPECT_EQ(app.shell.calls[0].file, app.folder.path() + u"/quillmark-pdf-writer"_s);
    EXPECT_EQ(app.shell.calls[0].parameters, u"--preferences"_s);
}

} // namespace
