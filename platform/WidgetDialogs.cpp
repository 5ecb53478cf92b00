/*
 * Qt widget dialogs for the program's message, input, file and folder prompts, each run as a
 * coroutine. Each method builds its dialog under the active window and awaits showModal() until
 * the dialog closes. It then reads the answer through a QPointer, which turns null if the dialog
 * was destroyed in the meantime, and schedules deletion with deleteLater(). A destroyed dialog
 * gives the same answer as a cancel: an empty string, or Ok or No for a message box. Text shown to
 * the user first goes through displayText(), so lines break whatever line ends the text uses.
 */
#include "platform/WidgetDialogs.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Shows a dialog application-modal and resumes the caller when it closes.
// The dialog deletes itself afterwards; the returned result is its own.
QCoro::Task<int> showModal(QDialog *dialog)
{
    // Deletion is left to the callers, which still read the answer after finished has fired and
    // only then call deleteLater().
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    // The coroutine resumes when finished is emitted and takes the int result code it carries.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return result;
}

} // namespace

QWidget *WidgetDialogs::owner()
{
    // This may be null when no window of the program is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

QString WidgetDialogs::displayText(const QString &text)
{
    QString shown = text;
    // CRLF must become LF before lone CRs do; otherwise "a\r\nb" would turn into "a\n\nb", with an
    // extra empty line.
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\r', u'\n');
    return shown;
}

QCoro::Task<int> WidgetDialogs::messageBox(QString text, int style, QString title)
{
    // The low three bits of style pick the buttons and the next three bits pick the icon. Any
    // other button choice gives a plain Ok box, and any other icon choice gives no icon.
    const bool yesNo = (style & 0x7) == YesNo;
    const auto icon = (style & 0x70) == Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
    QPointer<QMessageBox> box =
        new QMessageBox(icon, title, displayText(text),
                        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner());
    box->setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    co_await showModal(box);
    // A box destroyed while open counts as refused.
    if (!box)
        co_return yesNo ? No : Ok;
    // This is read before deleteLater() while the box is still alive. For a yes/no box, any close
    // other than Yes, such as Escape, answers No.
    const auto clicked = box->standardButton(box->clickedButton());
    box->deleteLater();
    if (!yesNo)
        co_return Ok;
    co_return clicked == QMessageBox::Yes ? Yes : No;
}

QCoro::Task<QString> WidgetDialogs::inputBox(QString prompt, QString title, QString defaultText)
{
    QPointer<QInputDialog> dialog = new QInputDialog(owner());
    dialog->setWindowTitle(title);
    dialog->setLabelText(displayText(prompt));
    dialog->setTextValue(defaultText);
    const int result = co_await showModal(dialog);
    if (!dialog)
        co_return QString();
    // Only an accepted dialog returns its text, so Cancel gives the same empty string as accepting
    // empty text.
    const QString answer = result == QDialog::Accepted ? dialog->textValue() : QString();
    dialog->deleteLater();
    co_return answer;
}

QCoro::Task<QString> WidgetDialogs::openFiles(QString title, QString filter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(owner(), title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    const int result = co_await showModal(dialog);
    if (!dialog)
        co_return QString();
    const QStringList chosen =
        result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (chosen.isEmpty())
        co_return QString();
    // A single chosen file comes back as its full path.
    if (chosen.size() == 1)
        co_return chosen.first();
    // Several files come back as the folder, then a NUL and a name for each.
    QString folder = QFileInfo(chosen.first()).absolutePath();
    QString text = folder;
    // For /home/u/a.jpg and /home/u/b.png the result is "/home/u", NUL, "a.jpg", NUL, "b.png";
    // each name is given relative to the first file's folder.
    for (const QString &path : chosen)
        text += QChar(u'\0') + QFileInfo(path).fileName();
    co_return text;
}

QCoro::Task<QString> WidgetDialogs::browseForFolder(QString title)
{
    QPointer<QFileDialog> dialog = new QFileDialog(owner(), title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const int result = co_await showModal(dialog);
    if (!dialog)
        co_return QString();
    const QStringList chosen =
        result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (chosen.isEmpty())
        co_return QString();
    QString path = chosen.first();
    // Trailing slashes are dropped but a lone "/" is kept: "/home/u//" becomes "/home/u", while
    // "/" stays the root.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    co_return path;
}
