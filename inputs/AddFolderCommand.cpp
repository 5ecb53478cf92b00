// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/AddFolderCommand.h"

#include "core/ErrorTrap.h"
#include "inputs/BrowseForFolder.h"
#include "inputs/CollectSubfolders.h"
#include "inputs/InputList.h"
#include "inputs/RepairRoot.h"
#include "inputs/ScannedFiles.h"
#include "inputs/TimeSlice.h"
#include "platform/CommandWindow.h"
#include "platform/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

const QString ExtensionPrompt =
    u"Enter file extension to load:"_s + u"\r\r"_s +
    u"(* for all files, txt for all txt files, doc for all doc files, etc.)"_s;

} // namespace

AddFolderCommand::AddFolderCommand(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{}

QCoro::Task<> AddFolderCommand::addFolder()
{
    // The list and the window go away together, possibly while a dialog is
    // open or the scan waits; the trap's steps then do nothing. The dialogs
    // outlive them.
    InputList &list = m_parts.list;
    CommandWindow &window = m_parts.window;
    Dialogs &dialogs = m_parts.dialogs;
    ErrorTrap trap(dialogs, ErrorLocation.toString(), m_lifetime);
    const ScanStop::Watch stop = m_stop.watch();

    // The extension is used exactly as typed: " eps" or ".eps" are the user's call.
    const QString extension =
        (co_await trap.await(AddFolderStep::AskExtension,
                             dialogs.inputBox(ExtensionPrompt, u"Pressling"_s, u"eps"_s)))
            .value_or(QString());
    if (extension.isEmpty())
        co_return;
    const QString chosen =
        (co_await trap.await(AddFolderStep::ChooseFolder,
                             BrowseForFolder(dialogs, u"Please select folder:"_s)))
            .value_or(QString());
    if (chosen.isEmpty() || trap.ended())
        co_return;

    co_await trap.step(AddFolderStep::ShowBusyPointer,
                       [&] { window.setMousePointer(CommandWindow::BusyPointer); });
    // The set is replaced only when the whole collection has finished: a
    // failure leaves it holding the chosen folder alone.
    QStringList folders{chosen + u'/'};
    if (auto collected =
            co_await trap.await(AddFolderStep::CollectFolders,
                                CollectSubfolders(folders, true, m_lifetime.watch(), stop)))
        folders = std::move(*collected);
    if (trap.ended())
        co_return;
    // Stopped while the folders were collected: no file was found yet.
    if (stop.stopped())
        folders.clear();

    // Rows go in as batches, each time the window is let catch up and at the
    // end, so 100,000 files are not 100,000 updates of the view.
    const QString pattern = u"*."_s + extension;
    QStringList batch;
    TimeSlice slice;
    for (const QString &folder : std::as_const(folders)) {
        if (stop.stopped())
            break;
        // The folder's files, but those whose names begin with "~", joined to
        // the folder. Only the listing can fail, and then the next folder
        // follows. A large folder comes in pieces.
        ScannedFiles scan(folder, pattern);
        while (!scan.atEnd() && !stop.stopped()) {
            QStringList files;
            if (!co_await trap.step(AddFolderStep::ListFolder,
                                    [&] { files = scan.next(slice.deadline()); }))
                break;
            for (const QString &file : std::as_const(files))
                batch.append(RepairRoot(file));
            if (slice.used()) {
                co_await trap.step(AddFolderStep::AddRows,
                                   [&] { list.addMany(std::exchange(batch, {})); });
                co_await slice.yield();
                if (trap.ended())
                    co_return;
            }
        }
    }
    co_await trap.step(AddFolderStep::AddLastRows, [&] { list.addMany(std::exchange(batch, {})); });
    co_await trap.step(AddFolderStep::ShowDefaultPointer,
                       [&] { window.setMousePointer(CommandWindow::DefaultPointer); });
}
