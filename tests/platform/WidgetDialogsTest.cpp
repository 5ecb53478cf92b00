// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/WidgetDialogs.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The real dialogs, driven the way a user would, on the headless screen.
class WidgetDialogsTest : public ::testing::Test
{
protected:
    // Polls with qWaitFor's default timeout until the active modal widget is a file dialog, since
    // the dialog may appear only after the call that asked for it returns. Returns null on
    // timeout.
    QFileDialog *shownFileDialog()
    {
        QFileDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        return shown ? dialog : nullptr;
    }

    // The message box on screen, the latest when there are several.
    static QMessageBox *shownBox()
    {
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor([&] {
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows)
                if (auto *found = qobject_cast<QMessageBox *>(window); found && found->isVisible())
                    box = found;
            return box != nullptr;
        });
        return box;
    }

    static QPushButton *button(QDialog *dialog, QDialogButtonBox::StandardButton which)
    {
        // Takes the first button box among the dialog's descendants; the requested standard button
        // must exist in it.
        return dialog->findChild<QDialogButtonBox *>()->button(which);
    }

    // Clicks a button of the dialog; a dialog that stays open regardless is
    // cancelled, so the test fails instead of waiting for ever.
    static void click(QDialog *dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(button(dialog, which), Qt::LeftButton);
        // Allows one second for the click to close the dialog. reject() then answers it as a
        // cancel, so the awaiting task can still end.
        if (!QTest::qWaitFor([&] { return !dialog->isVisible(); }, 1000)) {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        }
    }

    // The names the dialog shows in its folder, once it has read the folder.
    static QStringList shownNames(QFileDialog *dialog, int expected)
    {
        // Relies on the widget-based dialog's list view, found by its object name.
        auto *view = dialog->findChild<QListView *>(u"listView"_s);
        // Waits for the row count to reach `expected` because the dialog's model reads the folder
        // in the background. On timeout it returns an empty list, which makes the comparison fail.
        if (!QTest::qWaitFor(
                [&] { return view->model()->rowCount(view->rootIndex()) == expected; }))
            return {};
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        // Sorting case-insensitively makes the result independent of the model's order.
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    WidgetDialogs dialogs;
};

TEST_F(WidgetDialogsTest, aTypedNameIsTakenEvenWhenNoSuchFileExists)
{
    TempTree tree({u"a.eps"_s});
    auto task = dialogs.openFiles(u"Add"_s, u"EPS Files (*.eps)"_s);
    QFileDialog *dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(tree.root());
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    name->setFocus();
    // Typing into the name field must enable Open even though new.eps does not exist.
    QTest::keyClicks(name, u"new.eps"_s);
    EXPECT_TRUE(button(dialog, QDialogButtonBox::Open)->isEnabled());
    click(dialog, QDialogButtonBox::Open);
    // The result is the typed name joined to the dialog's current folder.
    EXPECT_EQ(finish(std::move(task)), QStringList{tree.path(u"new.eps"_s)});
}

TEST_F(WidgetDialogsTest, severalPickedFilesComeBackAsTheirFullPaths)
{
    // Three files, of which the EPS filter should show two.
    TempTree tree({u"a.eps"_s, u"FIG.EPS"_s, u"b.txt"_s});
    auto task = dialogs.openFiles(u"Add"_s, u"EPS Files (*.eps)"_s);
    QFileDialog *dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Add"_s);
    EXPECT_EQ(dialog->findChild<QComboBox *>(u"fileTypeCombo"_s)->currentText(),
              u"EPS Files (*.eps)"_s);
    dialog->setDirectory(tree.root());
    // The filter finds capital names too, and nothing but EPS files.
    EXPECT_EQ(shownNames(dialog, 2), (QStringList{u"a.eps"_s, u"FIG.EPS"_s}));
    // Selecting all rows picks both shown files for Open.
    dialog->findChild<QListView *>(u"listView"_s)->selectAll();
    click(dialog, QDialogButtonBox::Open);
    QStringList chosen = finish(std::move(task));
    // Sorted so the comparison does not depend on selection order.
    chosen.sort(Qt::CaseInsensitive);
    EXPECT_EQ(chosen, (QStringList{tree.path(u"a.eps"_s), tree.path(u"FIG.EPS"_s)}));
}

TEST_F(WidgetDialogsTest, cancelReturnsNothing)
{
    auto files = dialogs.openFiles(u"Add"_s, u"EPS Files (*.eps)"_s);
    QFileDialog *dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QDialogButtonBox::Cancel);
    // A cancelled file picker yields an empty list, and a cancelled folder chooser yields an empty
    // string.
    EXPECT_TRUE(finish(std::move(files)).isEmpty());

    auto folder = dialogs.browseForFolder(u"Please select folder:"_s);
    dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(finish(std::move(folder)), QString());
}

TEST_F(WidgetDialogsTest, folderChooserReturnsTheFolderWithoutTrailingSlashAndTheRootAsIs)
{
    TempTree tree({u"sub/"_s});
    // A subfolder comes back as tree.path gives it, and the root stays "/" rather than being
    // trimmed to an empty string.
    for (const QString &chosen : {tree.path(u"sub"_s), u"/"_s}) {
        auto task = dialogs.browseForFolder(u"Please select folder:"_s);
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u"Please select folder:"_s);
        dialog->setDirectory(chosen);
        click(dialog, QDialogButtonBox::Open);
        EXPECT_EQ(finish(std::move(task)), chosen);
    }
}

TEST_F(WidgetDialogsTest, aDialogRightAfterAnotherBelongsToTheWindowNotToTheClosedDialog)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Asked with "eps" as the default text, which OK returns unchanged.
    auto answer = dialogs.inputBox(u"Enter file extension to load:"_s, u"Pressling"_s, u"eps"_s);
    QDialog *box = nullptr;
    // An input box is not a QFileDialog, so it is found as any QDialog.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return box != nullptr;
    }));
    click(box, QDialogButtonBox::Ok);
    EXPECT_EQ(finish(std::move(answer)), u"eps"_s);

    auto folder = dialogs.browseForFolder(u"Please select folder:"_s);
    QFileDialog *chooser = shownFileDialog();
    ASSERT_NE(chooser, nullptr);
    // A chooser left to the closed box would vanish with it and never answer.
    ASSERT_EQ(chooser->parentWidget(), &window);
    click(chooser, QDialogButtonBox::Cancel);
    EXPECT_EQ(finish(std::move(folder)), QString());
}

TEST_F(WidgetDialogsTest, folderChooserOpensInTheOutputFolderWhenItExists)
{
    TempTree tree({u"out/"_s});
    // One start folder exists and one does not; both end in a slash.
    const QString starts[] = {tree.path(u"out/"_s), tree.path(u"gone/"_s)};
    for (const QString &start : starts) {
        dialogs.setFolderStart([start] { return start; });
        auto task = dialogs.browseForFolder(u"Please select folder:"_s);
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        // Only the existing folder should become the starting point. The dialog's path has no
        // trailing slash, so one is appended before comparing.
        const bool exists = start.contains(u"/out/"_s);
        EXPECT_EQ(dialog->directory().absolutePath() + u'/' == start, exists)
            << dialog->directory().absolutePath().toStdString();
        click(dialog, QDialogButtonBox::Cancel);
        // The task is still finished so that the next round starts with no dialog open.
        finish(std::move(task));
    }
}

TEST_F(WidgetDialogsTest, aQuestionTakenBackClosesAsNo)
{
    // The dismissal is passed along with the question so the box can be closed from outside it.
    Dialogs::Dismissal dismissal;
    auto asked = dialogs.question(u"Stop converting now?"_s, u"Pressling"_s, dismissal);
    QPointer<QMessageBox> box = shownBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // Closing through the dismissal answers the question as No.
    dismissal.close();
    EXPECT_EVENTUALLY(!box || !box->isVisible());
    if (box && box->isVisible()) // never wait for ever on a box left open
        box->button(QMessageBox::Yes)->click();
    EXPECT_EQ(finish(std::move(asked)), Dialogs::Answer::No);
}

TEST_F(WidgetDialogsTest, boxesArePlainTextModalToTheirWindowAndOfferTheirAction)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The text holds HTML tags and a lone carriage return. Plain text format keeps the tags
    // literal, and the carriage return is shown as a newline.
    auto answer = dialogs.report(u"Folder <b>x</b>\rnext line"_s, Dialogs::BoxStyle::Information,
                                 u"Pressling"_s, u"Open Output Folder"_s);
    QPointer<QMessageBox> box = shownBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), u"Folder <b>x</b>\nnext line"_s);

    // The window's commands wait while its box is open.
    EXPECT_EQ(box->parentWidget(), &window);
    // Window modality blocks only the box's parent window, not other top-level windows.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QGuiApplication::modalWindow(), box->windowHandle());

    // Escape closes it as OK does.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(finish(std::move(answer)), Dialogs::Answer::Ok);
    // An OkOnly report with an action text still shows the action as an extra button.
    answer = dialogs.report(u"Done."_s, Dialogs::BoxStyle::OkOnly, u"Pressling"_s,
                            u"Open Output Folder"_s);
    box = shownBox();
    ASSERT_TRUE(box);

    QAbstractButton *action = nullptr;
    // The action button is found by its text, since it is not a standard button.
    for (QAbstractButton *b : box->buttons())
        if (b->text() == u"Open Output Folder"_s)
            action = b;
    ASSERT_NE(action, nullptr);
    action->click();
    EXPECT_EQ(finish(std::move(answer)), Dialogs::Answer::Action);
}

TEST_F(WidgetDialogsTest, closingTheOpenDialogsAnswersEachAsItsEscapeWould)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    Dialogs::Dismissal dismissal;
    // Three dialogs are open at once: a question, a report and an input box, each still awaiting
    // an answer.
    auto question = dialogs.question(u"Stop converting now?"_s, u"Pressling"_s, dismissal);
    QPointer<QMessageBox> first = shownBox();
    ASSERT_TRUE(first);
    auto report = dialogs.report(u"Done."_s, Dialogs::BoxStyle::OkOnly, u"Pressling"_s,
                                 u"Open Output Folder"_s);
    auto name = dialogs.inputBox(u"Name?"_s, u"Pressling"_s, u"typed"_s);
    // Waits until the input box, opened last, is the active modal widget, so it is on screen
    // before the closing.
    EXPECT_EVENTUALLY(qobject_cast<QInputDialog *>(QApplication::activeModalWidget()));

    // Each dialog is answered as its Escape would answer it: the input box with an empty string,
    // the report with Ok and the question with No.
    dialogs.closeOpenDialogs();
    EXPECT_EQ(finish(std::move(name)), QString());
    EXPECT_EQ(finish(std::move(report)), Dialogs::Answer::Ok);
    EXPECT_EQ(finish(std::move(question)), Dialogs::Answer::No);
}

TEST_F(WidgetDialogsTest, theFilePickerOpensWhereFilesWereLastAddedFrom)
{
    TempTree tree({u"figures/a.eps"_s});
    // The start folder function is consulted when the picker opens; here it returns the figures
    // folder.
    dialogs.setFilesStart([&] { return tree.path(u"figures"_s); });
    auto task = dialogs.openFiles(u"Add EPS File(s)"_s, u"EPS Files (*.eps)"_s);
    QFileDialog *dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    // absolutePath has no trailing slash, matching tree.path, which is given none.
    EXPECT_EQ(dialog->directory().absolutePath(), tree.path(u"figures"_s));
    click(dialog, QDialogButtonBox::Cancel);
    finish(std::move(task));
}

} // namespace
