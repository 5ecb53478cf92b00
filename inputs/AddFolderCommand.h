#pragma once

#include <memory>
#include <QCoro/QCoroTask>
#include <QObject>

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
    ~AddFolderCommand() override;

    QCoro::Task<> PushButton3_Click();

private:
    Parts m_parts;
    // Cleared when the owner goes away during a dialog or a long scan.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
