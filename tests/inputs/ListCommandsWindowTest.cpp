// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/InputListView.h"
#include "app/MainWindow.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/ListEntries.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The list commands in the real window: buttons, keys, double-clicks, drops.
class ListCommandsWindowTest : public ::testing::Test
{
protected:
    // The view is looked up by its object name once the harness has started the window.
    ListCommandsWindowTest()
    {
        app.start();
        view = window->findChild<InputListView *>(u"inputListView"_s);
    }

    InputList &list() { return window->inputList(); }

    QStringList entries() { return ::entries(list()); }

    // Entries are named /eps/1.eps up to /eps/<count>.eps and added in one batch.
    void fill(int count)
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths.append(u"/eps/"_s + QString::number(i) + u".eps"_s);
        list().addMany(paths);
    }

    // Positions count from 1, with 0 clearing the current row through an invalid index. Position 3
    // therefore maps to model row 2.
    void makeCurrent(int position)
    {
        view->setCurrentIndex(position ? view->model()->index(position - 1, 0) : QModelIndex());
    }

    // A left double-click as the window system delivers it: press, release,
    // press, double-click, release.
    void doubleClick(QPoint onViewport)
    {
        // The viewport point is mapped into window coordinates, because the click is sent to the
        // window handle rather than straight to the view.
        const QPoint at = view->viewport()->mapTo(window.get(), onViewport);
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    void click(const char *button)
    {
        QTest::mouseClick(window->findChild<QPushButton *>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }

    AppHarness app;
    FakeDialogs &dialogs = app.dialogs;
    std::unique_ptr<MainWindow> &window = app.window;
    InputListView *view = nullptr;
};

TEST_F(ListCommandsWindowTest, deleteRemovesTheCurrentRowWhateverTheModifiers)
{
    fill(5);
    // Position 3 is /eps/3.eps, which is the entry the check below finds missing.
    makeCurrent(3);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(entries(),
              (QStringList{u"/eps/1.eps"_s, u"/eps/2.eps"_s, u"/eps/4.eps"_s, u"/eps/5.eps"_s}));
    // With Shift or Control held, Delete still removes the first row, shrinking the list by one
    // each time.
    for (const auto modifier : {Qt::ShiftModifier, Qt::ControlModifier}) {
        const int before = list().count();
        makeCurrent(1);
        QTest::keyClick(view, Qt::Key_Delete, modifier);
        EXPECT_EQ(list().count(), before - 1);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ListCommandsWindowTest, deleteWithoutACurrentRowAndOtherKeysRemoveNothing)
{
    fill(3);
    // Delete with no current row does nothing. Backspace and Space with a current row also do
    // nothing.
    makeCurrent(0);
    QTest::keyClick(view, Qt::Key_Delete);
    makeCurrent(2);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(list().count(), 3);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ListCommandsWindowTest, aDoubleClickRemovesTheRowClicked)
{
    fill(3);
    // Row 1 of the model is /eps/2.eps, the entry that disappears.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(entries(), (QStringList{u"/eps/1.eps"_s, u"/eps/3.eps"_s}));
}

TEST_F(ListCommandsWindowTest, aDoubleClickOnEmptySpaceRemovesTheCurrentRowIfAny)
{
    fill(2);
    // A point 5 pixels above the viewport's bottom edge, checked to lie below every row.
    const QPoint below(10, view->viewport()->height() - 5);
    ASSERT_FALSE(view->indexAt(below).isValid());
    makeCurrent(0);
    // With no current row, the double-click on empty space removes nothing. With position 2
    // current, /eps/2.eps goes.
    doubleClick(below);
    EXPECT_EQ(list().count(), 2);
    makeCurrent(2);
    doubleClick(below);
    EXPECT_EQ(entries(), QStringList{u"/eps/1.eps"_s});
    // On a row, the row double-clicked goes.
    doubleClick(view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(list().count(), 0);
}

TEST_F(ListCommandsWindowTest, deleteAndDoubleClickActOnlyOnAHighlightedRowWithTheLeftButton)
{
    fill(3);
    // Qt's current row without the highlight: nothing to remove.
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0),
                                            QItemSelectionModel::NoUpdate);
    QTest::keyClick(view, Qt::Key_Delete);
    const QPoint below(10, view->viewport()->height() - 5);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(list().count(), 3);

    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    // Right and middle double-clicks on a row leave it in place. Only the left one after them
    // removes /eps/2.eps.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
        QTest::mouseDClick(view->viewport(), button, {}, second);
    EXPECT_EQ(list().count(), 3);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(entries(), (QStringList{u"/eps/1.eps"_s, u"/eps/3.eps"_s}));
}

TEST_F(ListCommandsWindowTest, clearListEmptiesTheListAndShowsNothing)
{
    // Clearing an already empty list is allowed and shows no dialog.
    click("clearButton");
    EXPECT_EQ(list().count(), 0);
    fill(4);
    click("clearButton");
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ListCommandsWindowTest, addFilesTakesWhatTheDialogReturns)
{
    // The queued answer stands in for the file dialog. Its paths go in in the order returned.
    dialogs.fileAnswers.push_back({u"/data/b.eps"_s, u"/data/a.eps"_s});
    click("addFilesButton");
    EXPECT_EQ(entries(), (QStringList{u"/data/b.eps"_s, u"/data/a.eps"_s}));
}

TEST_F(ListCommandsWindowTest, addFolderShowsTheHourglassOnTheWindowWhileItScans)
{
    TempTree tree({u"a.eps"_s, u"sub/b.eps"_s});
    // The first queued answer is the pattern text and the second is the folder to scan.
    dialogs.inputAnswers.push_back(u"eps"_s);
    dialogs.folderAnswers.push_back(tree.root());
    QList<Qt::CursorShape> shapes;
    // The window cursor is recorded at every insertion, so the shapes seen while the scan adds
    // rows can be checked.
    QObject::connect(&list(), &InputList::rowsInserted,
                     [&] { shapes.append(window->cursor().shape()); });
    click("addFolderButton");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->mousePointer() == 0 && list().count() == 2; }));
    EXPECT_EQ(entries(), (QStringList{tree.path(u"a.eps"_s), tree.path(u"sub/b.eps"_s)}));
    ASSERT_FALSE(shapes.isEmpty());
    // Every recorded shape is the wait cursor, and afterwards the cursor is something else.
    EXPECT_EQ(shapes.count(Qt::WaitCursor), shapes.size());
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
}

TEST_F(ListCommandsWindowTest, filesDroppedOnTheListAreAdded)
{
    TempTree tree({u"c.eps"_s, u"A/a.eps"_s, u"b.txt"_s});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree.path(u"c.eps"_s)),
                  QUrl::fromLocalFile(tree.path(u"A"_s)),
                  QUrl::fromLocalFile(tree.path(u"b.txt"_s))});
    const QPointF at(20, 20);
    // Copy and move are both offered. The view accepts the drag and picks copy.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The drop's files are added asynchronously, so this waits for three entries. Folder A's file
    // sits between the two dropped files.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().count() == 3; }));
    EXPECT_EQ(entries(),
              (QStringList{tree.path(u"c.eps"_s), tree.path(u"A/a.eps"_s), tree.path(u"b.txt"_s)}));
}

TEST_F(ListCommandsWindowTest, textWithoutFilesCannotBeDropped)
{
    QMimeData data;
    data.setText(u"/data/a.eps"_s);
    const QPointF at(20, 20);
    // With text only, the enter, move and drop events are all refused and the list stays empty.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(list().count(), 0);
}

} // namespace
