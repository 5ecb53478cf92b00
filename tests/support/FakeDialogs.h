#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <QStringList>
#include <vector>

// Records every dialog a command shows and answers from preset queues. With
// nothing preset a message box answers OK (Yes for a question) and every
// other dialog is cancelled.
class FakeDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "input", "openFiles", "folder"
        QString text; // message text or prompt
        QString title;
        int style = 0;
    };

    QCoro::Task<int> messageBox(QString text, int style, QString title) override;
    QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) override;
    QCoro::Task<QString> openFiles(QString title, QString filter) override;
    QCoro::Task<QString> browseForFolder(QString title) override;

    // The texts of the message boxes shown so far.
    QStringList messages() const;

    std::vector<Shown> shown;
    std::deque<int> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<QString> fileAnswers;
    std::deque<QString> folderAnswers;
    QString lastInputDefault;
    QString lastFilter;
};
