#pragma once

#include <functional>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <utility>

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
        Information = 64,
    };

    // Answers of the message box.
    enum Answer : int
    {
        Ok = 1,
        Yes = 6,
        No = 7,
    };

    // Lets the asker take back a question whose answer it no longer needs:
    // the stop question once the run it would stop has ended. The asker owns
    // it and may drop it while the question is open.
    class Dismissal
    {
    public:
        // Shuts the question now open for it, as if the user had answered No.
        void close()
        {
            if (auto shut = std::exchange(m_shut, nullptr))
                shut();
        }

        // For the dialogs: how to shut the question they have just opened.
        void setCloser(std::function<void()> shut) { m_shut = std::move(shut); }

    private:
        std::function<void()> m_shut;
    };

    virtual ~Dialogs() = default;

    // Style 0: OK alone, no icon; 48: OK alone, warning icon; 64: OK alone,
    // information icon; 4: Yes and No, Yes the default. Returns Ok, Yes or No.
    virtual QCoro::Task<int> messageBox(QString text, int style, QString title) = 0;

    // A Yes/No question (style 4) that `dismissal` can shut before the user
    // answers. Dialogs that answer at once need no more than the plain box.
    virtual QCoro::Task<int> question(QString text, QString title, Dismissal &dismissal)
    {
        (void)dismissal;
        return messageBox(std::move(text), YesNo, std::move(title));
    }

    // Returns the answer, or "" when the user cancels.
    virtual QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) = 0;

    // Returns the full path of every file chosen, in the dialog's order; none
    // on cancel.
    virtual QCoro::Task<QStringList> openFiles(QString title, QString filter) = 0;

    // Returns the chosen folder without a trailing "/" (the root stays "/"),
    // or "" on cancel.
    virtual QCoro::Task<QString> browseForFolder(QString title) = 0;
};
