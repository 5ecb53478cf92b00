// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ClosingBox.h"

#include "convert/ConversionRun.h"
#include "convert/ResultLine.h"

#include <QSaveFile>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Title = u"Pressling"_s;
const QString OpenFolder = u"Open Output Folder"_s;
const QString ShowDetails = u"Show &Details..."_s;
const QString SaveList = u"Save &List..."_s;

} // namespace

ClosingBox::ClosingBox(QString text, Dialogs::BoxStyle style, QString outputFolder,
                       std::vector<EntryResult> noPdf)
    : m_text(std::move(text)), m_style(style), m_outputFolder(std::move(outputFolder)),
      m_noPdf(std::move(noPdf))
{}

// Loops until the box is closed or Open Output Folder is chosen, returning true only for the
// latter; showing details or saving brings the box back afterwards.
QCoro::Task<bool> ClosingBox::show(Dialogs &dialogs) const
{
    // Details and saving are offered only when some entry got no PDF.
    const QStringList actions =
        m_noPdf.empty() ? QStringList{OpenFolder} : QStringList{OpenFolder, ShowDetails, SaveList};
    for (;;) {
        const int chosen = co_await dialogs.reportActions(m_text, m_style, Title, actions);
        // A cancelled box, or an index outside the buttons, closes without opening the folder.
        if (chosen < 0 || chosen >= actions.size())
            co_return false;
        const QString &action = actions[chosen];
        if (action == OpenFolder)
            co_return true;
        if (action == ShowDetails) {
            co_await dialogs.showText(details(), u"Files That Got No PDF"_s);
            continue;
        }
        // Any action left is Save List; the chooser starts at failed-files.txt in the output
        // folder.
        const QString path = co_await dialogs.saveFile(
            u"Save List Of Files That Got No PDF"_s, m_outputFolder + u"/failed-files.txt"_s,
            u"Text Files (*.txt *.tsv);;All Files (*)"_s);
        // A cancelled chooser goes back to the box.
        if (path.isEmpty())
            continue;
        if (const QString why = save(path); !why.isEmpty())
            co_await dialogs.messageBox(why, Dialogs::BoxStyle::Warning, Title);
    }
}

QString ClosingBox::details() const
{
    // Each entry's failureLine on a line of its own, in the order held.
    QString text;
    for (const EntryResult &entry : m_noPdf)
        text += failureLine(entry) + u'\n';
    return text;
}

QString ClosingBox::save(const QString &path) const
{
    // Written beside the target and renamed over it at the end: a full disk
    // or a broken write leaves the list that was there before, not half of
    // this one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Each entry as a ResultLine, UTF-8 encoded, one per line.
        for (const EntryResult &entry : m_noPdf)
            file.write((ResultLine::of(entry) + u'\n').toUtf8());
        if (file.commit())
            return {};
    }
    // Reached when the open or the commit fails; the file's error string says why.
    return u"The list was not saved to %1: %2."_s.arg(path, file.errorString());
}
