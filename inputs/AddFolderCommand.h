#pragma once

#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringView>

class CommandWindow;
class Dialogs;
class InputList;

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
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = u"PushButton3_Click";

private:
    Parts m_parts;
    Lifetime m_lifetime;
};
