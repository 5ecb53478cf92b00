// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <memory>
#include <QStringList>
#include <vector>

class Gate;

// Records every dialog a command shows and answers from preset queues. With
// nothing preset a message box answers OK (Yes for a question) and every
// other dialog is cancelled. A question that can be taken back may be held
// open instead, as a user who walks away leaves it.
class FakeDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "input", "openFiles", "folder"
        QString text; // message text or prompt
        QString title;
        BoxStyle style = BoxStyle::OkOnly;
        QString action; // the extra button of a report, if any
    };

    FakeDialogs();
    ~FakeDialogs() override;

    QCoro::Task<Answer> messageBox(QString text, BoxStyle style, QString title) override;
    QCoro::Task<Answer> question(QString text, QString title, Dismissal &dismissal) override;
    QCoro::Task<Answer> report(QString text, BoxStyle style, QString title,
                               QString action) override;
    QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) override;
    QCoro::Task<QStringList> openFiles(QString title, QString filter) override;
    QCoro::Task<QString> browseForFolder(QString title) override;
    // Answers a held question No, as its Escape would.
    void closeOpenDialogs() override;

    // The texts of the message boxes shown so far.
    QStringList messages() const;

    // While set, questions wait for answerQuestion() or their dismissal.
    bool holdQuestions = false;
    bool questionOpen() const;
    void answerQuestion(Answer answer);

    std::vector<Shown> shown;
    std::deque<Answer> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<QStringList> fileAnswers;
    std::deque<QString> folderAnswers;
    QString lastInputDefault;
    QString lastFilter;

private:
    std::unique_ptr<Gate> m_held;
    Answer m_heldAnswer = Answer::No;
};
