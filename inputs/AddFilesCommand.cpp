#include "inputs/AddFilesCommand.h"

#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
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

    QStringList chosen;
    QString title, filter;
    co_await trap.step(104, [&] { chosen.clear(); });
    // 106: several files, typed names that need not exist and no default
    // extension are how the dialog seam always works.
    co_await trap.step(
        108, [&] { title = u"Add File(s) - Hold Ctrl or Shift to select multiple files"_s; });
    co_await trap.step(110, [&] { filter = u"EPS Files (*.eps)"_s; });
    if (auto files = co_await trap.await(112, dialogs.openFiles(title, filter)))
        chosen = *files;
    if (chosen.isEmpty()) // 114
        co_return;

    if (chosen.size() == 1) { // 118
        co_await trap.step(122, [&] { list.add(chosen.first()); });
        co_return;
    }
    // A multiple selection goes in as one batch, so a long one is one update.
    co_await trap.step(140, [&] { list.addMany(chosen); });
}
