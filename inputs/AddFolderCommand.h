// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "inputs/ScanStop.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringView>

class CommandWindow;
class Dialogs;
class InputList;

// The steps of "Add All EPS File(s) In Folder" that can fail, by the numbers
// its error box shows.
enum class AddFolderStep : int
{
    AskExtension = 100,
    ChooseFolder = 104,
    ShowBusyPointer = 112,
    CollectFolders = 116, // the chosen folder and all below it
    ListFolder = 122,     // one piece of one folder's files
    AddRows = 132,        // the files found so far, while the scan goes on
    AddLastRows = 134,    // the files found since, once the scan has ended
    ShowDefaultPointer = 136,
};

// "Add All EPS File(s) In Folder": asks for an extension and a folder, then
// appends every file of that folder and of all its subfolders whose name has
// that extension, folder by folder, level by level.
class AddFolderCommand : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        InputList &list;
        CommandWindow &window;
        Dialogs &dialogs;
    };

    explicit AddFolderCommand(Parts parts, QObject *parent = nullptr);

    QCoro::Task<> addFolder();
    // Ends the scan under way at its next pause; the files added so far stay.
    void stopScan() { m_stop.stop(); }
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = u"PushButton3_Click";

private:
    Parts m_parts;
    Lifetime m_lifetime;
    ScanStop m_stop;
};
