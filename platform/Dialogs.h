#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Every modal question the program asks goes through this seam, so tests can
// preset the answers and read back what was shown. Arguments are taken by
// value: the coroutines may outlive the caller's temporaries.
class Dialogs
{
public:
    // Style words of the message box.
    enum Style : int
    {
        OkOnly = 0,
        YesNo = 4,
        Warning = 48,
    };

    // Answers of the message box.
    enum Answer : int
    {
        Ok = 1,
        Yes = 6,
        No = 7,
    };

    virtual ~Dialogs() = default;

    // Style 0: OK alone, no icon; 48: OK alone, warning icon; 4: Yes and No,
    // Yes the default. Returns Ok, Yes or No.
    virtual QCoro::Task<int> messageBox(QString text, int style, QString title) = 0;

    // Returns the answer, or "" when the user cancels.
    virtual QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) = 0;

    // Returns "" on cancel, one full path for one file, or the folder followed
    // by a NUL and a name for each of several files.
    virtual QCoro::Task<QString> openFiles(QString title, QString filter) = 0;

    // Returns the chosen folder without a trailing "/" (the root stays "/"),
    // or "" on cancel.
    virtual QCoro::Task<QString> browseForFolder(QString title) = 0;
};
