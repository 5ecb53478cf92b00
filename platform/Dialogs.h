// SPDX-License-Identifier: GPL-3.0-or-later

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
    // The buttons and the icon of a message box.
    enum class BoxStyle
    {
        OkOnly,      // OK alone, no icon
        YesNo,       // Yes and No, Yes the default
        Warning,     // OK alone, warning icon
        Information, // OK alone, information icon
    };

    // The button the user closed a message box with.
    enum class Answer
    {
        Ok,
        Yes,
        No,
        Action, // the extra button of report()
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

    // Returns Ok for a box with OK alone, Yes or No for a Yes/No box.
    virtual QCoro::Task<Answer> messageBox(QString text, BoxStyle style, QString title) = 0;

    // A Yes/No question that `dismissal` can shut before the user answers.
    // Dialogs that answer at once need no more than the plain box.
    virtual QCoro::Task<Answer> question(QString text, QString title, Dismissal &dismissal)
    {
        (void)dismissal;
        return messageBox(std::move(text), BoxStyle::YesNo, std::move(title));
    }

    // A box with OK and one more button, `action`, that offers the next step
    // ("Open Output Folder"). Returns Action when that was pressed, else Ok.
    // Dialogs that cannot offer it show the plain box.
    virtual QCoro::Task<Answer> report(QString text, BoxStyle style, QString title, QString action)
    {
        (void)action;
        return messageBox(std::move(text), style, std::move(title));
    }

    // A box with OK and further buttons, `actions`, each a next step; the
    // box comes back after a step that opens a dialog of its own. Returns
    // the index in `actions` of the button pressed, or -1 for OK (and for
    // Escape). Dialogs that cannot offer them all offer the first alone.
    virtual QCoro::Task<int> reportActions(QString text, BoxStyle style, QString title,
                                           QStringList actions)
    {
        const Answer answer =
            co_await report(std::move(text), style, std::move(title), actions.value(0));
        co_return answer == Answer::Action ? 0 : -1;
    }

    // Shows `text`, too long for a message box, whole and selectable, so it
    // can be read and copied; returns when it is closed.
    virtual QCoro::Task<> showText(QString text, QString title)
    {
        (void)text;
        (void)title;
        co_return;
    }

    // Returns the path of the file to save to, "" on cancel; `name` is the
    // name offered, in the folder the dialog opens in.
    virtual QCoro::Task<QString> saveFile(QString title, QString name, QString filter)
    {
        (void)title;
        (void)name;
        (void)filter;
        co_return QString();
    }

    // Returns the answer, or "" when the user cancels.
    virtual QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) = 0;

    // Returns the full path of every file chosen, in the dialog's order; none
    // on cancel.
    virtual QCoro::Task<QStringList> openFiles(QString title, QString filter) = 0;

    // Returns the chosen folder without a trailing "/" (the root stays "/"),
    // or "" on cancel.
    virtual QCoro::Task<QString> browseForFolder(QString title) = 0;

    // Closes every dialog still open as its Escape would (No, OK, cancel):
    // the window they belong to is closing. Dialogs that answer at once have
    // none open.
    virtual void closeOpenDialogs() {}
};
