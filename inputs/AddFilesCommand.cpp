#include "inputs/AddFilesCommand.h"

#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "inputs/RepairRoot.h"
#include "platform/Dialogs.h"

using namespace Qt::StringLiterals;

AddFilesCommand::AddFilesCommand(Parts parts, QObject *parent) : QObject(parent), m_parts(parts) {}

QCoro::Task<> AddFilesCommand::addFiles()
{
    // The list goes away with the window, possibly while the dialog is open;
    // the trap's steps then do nothing. The dialogs outlive both.
    InputList &list = m_parts.list;
    Dialogs &dialogs = m_parts.dialogs;
    ErrorTrap trap(dialogs, ErrorLocation.toString(), m_lifetime);

    QString fileName, title, filter;
    co_await trap.step(104, [&] { fileName.clear(); });
    // 106: several files, typed names that need not exist and no default
    // extension are how the dialog seam always works.
    co_await trap.step(
        108, [&] { title = u"Add File(s) - Hold Ctrl or Shift to select multiple files"_s; });
    co_await trap.step(110, [&] { filter = u"EPS Files (*.eps)"_s; });
    if (auto chosen = co_await trap.await(112, dialogs.openFiles(title, filter)))
        fileName = *chosen;
    if (fileName.isEmpty()) // 114
        co_return;

    QStringList parts;
    co_await trap.step(116, [&] { parts = fileName.split(QChar(u'\0')); });
    if (parts.size() <= 1) { // 118
        QString path;
        co_await trap.step(120, [&] { path = parts.value(0, fileName); });
        co_await trap.step(122, [&] { list.add(path); });
        co_return;
    }

    // A multiple selection: the folder, then one name per file. The rows go in
    // as one batch once the names are joined, so a long selection is one update.
    qsizetype first = 0, last = -1;
    co_await trap.step(126, [&] { first = 1; });
    co_await trap.step(128, [&] { last = parts.size() - 1; });
    QStringList batch;
    for (qsizetype i = first; i <= last; ++i) { // 134
        QString path;
        co_await trap.step(136, [&] { path = parts.at(0) + u'/' + parts.at(i); });
        co_await trap.step(138, [&] { path = RepairRoot(path); });
        co_await trap.step(140, [&] { batch.append(path); });
    } // 142
    // 140 adds the rows: they go in as one batch once every name is joined.
    co_await trap.step(140, [&] { list.addMany(batch); });
}
