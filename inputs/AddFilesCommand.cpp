// SPDX-License-Identifier: GPL-3.0-or-later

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

    // Several files, typed names that need not exist and no default extension
    // are how the dialog seam always works.
    const QString title = u"Add File(s) - Hold Ctrl or Shift to select multiple files"_s;
    const QString filter = u"EPS Files (*.eps)"_s;
    const QStringList chosen =
        (co_await trap.await(AddFilesStep::ChooseFiles, dialogs.openFiles(title, filter)))
            .value_or(QStringList());
    if (chosen.isEmpty())
        co_return;

    if (chosen.size() == 1) {
        co_await trap.step(AddFilesStep::AddOneFile, [&] { list.add(chosen.first()); });
        co_return;
    }
    // A multiple selection goes in as one batch, so a long one is one update.
    co_await trap.step(AddFilesStep::AddSelection, [&] { list.addMany(chosen); });
}
