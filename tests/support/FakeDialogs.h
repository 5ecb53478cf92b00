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
        QString kind; // "message", "input", "openFiles", "folder", "text", "save"
        QString text; // message text or prompt
        QString title;
        BoxStyle style = BoxStyle::OkOnly;
        QString action;      // the extra button of a report, if any, the first of several
        QStringList actions; // every extra button of a report
    };

    FakeDialogs();
    ~FakeDialogs() override;

    QCoro::Task<Answer> messageBox(QString text, BoxStyle style, QString title) override;
    QCoro::Task<Answer> question(QString text, QString title, Dismissal &dismissal) override;
    QCoro::Task<Answer> report(QString text, BoxStyle style, QString title,
                               QString action) override;
    // Answers from `actionAnswers`; without one, an Action from
    // `messageAnswers` presses the first action.
    QCoro::Task<int> reportActions(QString text, BoxStyle style, QString title,
                                   QStringList actions) override;
    // Records the text as "text"; the name offered by a save dialog as "save".
    QCoro::Task<> showText(QString text, QString title) override;
    QCoro::Task<QString> saveFile(QString title, QString name, QString filter) override;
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
    std::deque<int> actionAnswers;
    std::deque<QString> saveAnswers;
    QString lastInputDefault;
    QString lastFilter;

private:
    std::unique_ptr<Gate> m_held;
    Answer m_heldAnswer = Answer::No;
};
