// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/WidgetDialogs.h"

#include "platform/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The dialog shows the filter as given ("EPS Files (*.eps)") but finds the
// files whatever the letter case of their names, as users expect of "*.eps".
void showCaselessFilter(QFileDialog *dialog, const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(u'(');
    if (open < 0 || !filter.endsWith(u')')) {
        dialog->setNameFilter(filter);
        return;
    }
    QString patterns = filter.mid(open + 1, filter.size() - open - 2);
    QString caseless;
    for (const QChar c : std::as_const(patterns)) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            caseless += u'[' + QString(c.toLower()) + QString(c.toUpper()) + u']';
        else
            caseless += c;
    }
    dialog->setNameFilter(filter.left(open + 1) + caseless + u')');
    if (auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s))
        types->setItemText(0, filter);
}

} // namespace

// Shows a dialog modal to its window (to the whole program when it has
// none) and resumes the caller when it closes. The dialog is deleted by its
// caller, or with its window; the returned result is its own.
QCoro::Task<int> WidgetDialogs::showModal(QPointer<QDialog> dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    m_open.removeAll(nullptr);
    m_open.append(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    m_open.removeAll(dialog);
    co_return result;
}

void WidgetDialogs::closeOpenDialogs()
{
    // The latest first: it sits above the others.
    const auto open = std::exchange(m_open, {});
    for (auto dialog = open.crbegin(); dialog != open.crend(); ++dialog)
        if (*dialog && (*dialog)->isVisible())
            (*dialog)->reject();
}

// Shows a file dialog and returns the files chosen in it: none when it was
// cancelled, or went away with its owner while it was open.
QCoro::Task<QStringList> WidgetDialogs::chosenFiles(QPointer<QFileDialog> dialog)
{
    const int result = co_await showModal(dialog.data());
    if (!dialog)
        co_return QStringList();
    const QStringList chosen =
        result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return chosen;
}

QWidget *WidgetDialogs::owner()
{
    // A dialog that has just closed can still be the active window for a
    // moment (activation follows the window system), and it is deleted soon
    // after; a dialog shown right behind it, such as the folder chooser after
    // the extension box, must not become its child and vanish with it.
    const auto usable = [](QWidget *window) {
        return window && window->isVisible() && !qobject_cast<QDialog *>(window);
    };
    if (QWidget *active = QApplication::activeWindow(); usable(active))
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (usable(window))
            return window;
    return nullptr;
}

QString WidgetDialogs::displayText(const QString &text)
{
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\r', u'\n');
    return shown;
}

QCoro::Task<Dialogs::Answer> WidgetDialogs::messageBox(QString text, BoxStyle style, QString title)
{
    Answer answer = Answer::Ok;
    co_await showBox(std::move(text), style, std::move(title), nullptr, {}, &answer);
    co_return answer;
}

QCoro::Task<Dialogs::Answer> WidgetDialogs::report(QString text, BoxStyle style, QString title,
                                                   QString action)
{
    Answer answer = Answer::Ok;
    const QStringList actions = action.isEmpty() ? QStringList() : QStringList{action};
    const int chosen =
        co_await showBox(std::move(text), style, std::move(title), nullptr, actions, &answer);
    co_return chosen == 0 ? Answer::Action : answer;
}

QCoro::Task<int> WidgetDialogs::reportActions(QString text, BoxStyle style, QString title,
                                              QStringList actions)
{
    Answer answer = Answer::Ok;
    co_return co_await showBox(std::move(text), style, std::move(title), nullptr,
                               std::move(actions), &answer);
}

QCoro::Task<Dialogs::Answer> WidgetDialogs::question(QString text, QString title,
                                                     Dismissal &dismissal)
{
    Answer answer = Answer::No;
    co_await showBox(std::move(text), BoxStyle::YesNo, std::move(title), &dismissal, {}, &answer);
    co_return answer;
}

QCoro::Task<int> WidgetDialogs::showBox(QString text, BoxStyle style, QString title,
                                        Dismissal *dismissal, QStringList actions, Answer *clicked)
{
    const bool yesNo = style == BoxStyle::YesNo;
    *clicked = yesNo ? Answer::No : Answer::Ok;
    auto icon = QMessageBox::NoIcon;
    if (style == BoxStyle::Warning)
        icon = QMessageBox::Warning;
    else if (style == BoxStyle::Information)
        icon = QMessageBox::Information;
    QPointer<QMessageBox> box =
        new QMessageBox(icon, title, displayText(text),
                        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner());
    box->setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    // With a second button beside OK, Qt finds no button for Escape by itself.
    box->setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    // A message is text, also when it looks like markup (a folder named
    // "<b>x</b>"); its line breaks stay where they are.
    box->setTextFormat(Qt::PlainText);
    // A path in a box can be copied from it.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QList<QAbstractButton *> actionButtons;
    for (const QString &action : std::as_const(actions))
        actionButtons.append(box->addButton(action, QMessageBox::ActionRole));
    if (dismissal) {
        // A box that has closed already, and waits only for its deletion,
        // must not report a second ending.
        dismissal->setCloser([box] {
            if (box && box->isVisible())
                box->reject();
        });
    }
    co_await showModal(box.data());
    if (!box)
        co_return -1;
    const int acted = int(actionButtons.indexOf(box->clickedButton()));
    if (yesNo && box->standardButton(box->clickedButton()) == QMessageBox::Yes)
        *clicked = Answer::Yes;
    box->deleteLater();
    co_return acted;
}

QCoro::Task<> WidgetDialogs::showText(QString text, QString title)
{
    QPointer<QDialog> dialog = new QDialog(owner());
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new QPlainTextEdit(dialog);
    view->setObjectName(u"detailsText"_s);
    view->setPlainText(text);
    view->setReadOnly(true);
    // Read with the keyboard too, and copied from, as text in a box is.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 400);
    co_await showModal(dialog.data());
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<QString> WidgetDialogs::saveFile(QString title, QString name, QString filter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(owner(), title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // A folder that is gone would leave the dialog wherever it was last.
    if (QFileInfo(QFileInfo(name).path()).isDir())
        dialog->selectFile(name);
    else
        dialog->selectFile(QFileInfo(name).fileName());
    const QStringList chosen = co_await chosenFiles(dialog);
    co_return chosen.value(0);
}

QCoro::Task<QString> WidgetDialogs::inputBox(QString prompt, QString title, QString defaultText)
{
    QPointer<QInputDialog> dialog = new QInputDialog(owner());
    dialog->setWindowTitle(title);
    dialog->setLabelText(displayText(prompt));
    dialog->setTextValue(defaultText);
    const int result = co_await showModal(dialog.data());
    if (!dialog)
        co_return QString();
    const QString answer = result == QDialog::Accepted ? dialog->textValue() : QString();
    dialog->deleteLater();
    co_return answer;
}

QCoro::Task<QStringList> WidgetDialogs::openFiles(QString title, QString filter)
{
    // Qt's own dialog in "any file" mode, with several rows selectable: it
    // takes a typed name that does not exist (the existing-files mode refuses
    // one and keeps its Open button greyed), and several names typed in
    // quotes or picked with Ctrl and Shift.
    QPointer<QFileDialog> dialog = new QFileDialog(owner(), title);
    // Where the last files came from, rather than wherever a file dialog was
    // last (often the output folder).
    const QString start = m_filesStart ? m_filesStart() : QString();
    dialog->setDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const auto views = dialog->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views)
        if (view->objectName() == u"listView"_s || view->objectName() == u"treeView"_s)
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    showCaselessFilter(dialog, filter);
    co_return co_await chosenFiles(dialog);
}

QCoro::Task<QString> WidgetDialogs::browseForFolder(QString title)
{
    QPointer<QFileDialog> dialog = new QFileDialog(owner(), title);
    // Without a folder of its own the chooser opens wherever the last file
    // dialog was, which is rarely where the PDFs go.
    if (m_folderStart) {
        const QString start = m_folderStart();
        if (!start.isEmpty() && QFileInfo(start).isDir())
            dialog->setDirectory(start);
    }
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const QStringList chosen = co_await chosenFiles(dialog);
    if (chosen.isEmpty())
        co_return QString();
    co_return withoutTrailingSlashes(chosen.first());
}
