// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/FakeDialogs.h"

#include "support/Gate.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace {
// Takes the front of a preset queue, or the fallback when the test preset nothing, so an unqueued
// dialog gets its default answer every time it is shown.
template <typename T> T next(std::deque<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

QCoro::Task<Dialogs::Answer> FakeDialogs::messageBox(QString text, BoxStyle style, QString title)
{
    shown.push_back({u"message"_s, text, title, style, {}, {}});
    // Without a queued answer, a YesNo box answers Yes and any other style Ok.
    co_return next(messageAnswers, style == BoxStyle::YesNo ? Answer::Yes : Answer::Ok);
}

QCoro::Task<Dialogs::Answer> FakeDialogs::report(QString text, BoxStyle style, QString title,
                                                 QString action)
{
    shown.push_back({u"message"_s, text, title, style, action, {}});
    co_return next(messageAnswers, Answer::Ok);
}

QCoro::Task<int> FakeDialogs::reportActions(QString text, BoxStyle style, QString title,
                                            QStringList actions)
{
    // actions.value(0) gives an empty string when the list is empty.
    shown.push_back({u"message"_s, text, title, style, actions.value(0), actions});
    // A queued action index wins; otherwise an Action from messageAnswers presses index 0, and any
    // other answer, the Ok default included, gives -1 for no action.
    if (!actionAnswers.empty())
        co_return next(actionAnswers, -1);
    co_return next(messageAnswers, Answer::Ok) == Answer::Action ? 0 : -1;
}

QCoro::Task<> FakeDialogs::showText(QString text, QString title)
{
    shown.push_back({u"text"_s, text, title, BoxStyle::OkOnly, {}, {}});
    co_return;
}

QCoro::Task<QString> FakeDialogs::saveFile(QString title, QString name, QString filter)
{
    shown.push_back({u"save"_s, name, title, BoxStyle::OkOnly, {}, {}});
    lastFilter = filter;
    co_return next(saveAnswers, QString());
}

// The gate is made here, and the destructor defined here, because the header only forward-declares
// Gate.
FakeDialogs::FakeDialogs() : m_held(std::make_unique<Gate>()) {}

FakeDialogs::~FakeDialogs() = default;

QCoro::Task<Dialogs::Answer> FakeDialogs::question(QString text, QString title,
                                                   Dismissal &dismissal)
{
    // Unless questions are held, a question is a plain YesNo message box answered from
    // messageAnswers.
    if (!holdQuestions)
        co_return co_await messageBox(text, BoxStyle::YesNo, title);
    shown.push_back({u"message"_s, text, title, BoxStyle::YesNo, {}, {}});
    // A closed gate marks the question as open; the dismissal's closer answers No, so taking the
    // question back ends the wait as Escape would.
    m_held->close();
    dismissal.setCloser([this] { answerQuestion(Answer::No); });
    // Suspends until answerQuestion opens the gate, then returns the answer stored there.
    co_await qCoro(m_held.get(), &Gate::opened);
    co_return m_heldAnswer;
}

bool FakeDialogs::questionOpen() const
{
    return !m_held->isOpen();
}

void FakeDialogs::answerQuestion(Answer answer)
{
    // An open gate means no question is waiting, so a second answer, or closeOpenDialogs with
    // nothing held, changes nothing.
    if (m_held->isOpen())
        return;
    // The answer is stored before the gate opens so the resumed question reads this one.
    m_heldAnswer = answer;
    m_held->open();
}

void FakeDialogs::closeOpenDialogs()
{
    answerQuestion(Answer::No);
}

QCoro::Task<QString> FakeDialogs::inputBox(QString prompt, QString title, QString defaultText)
{
    shown.push_back({u"input"_s, prompt, title, BoxStyle::OkOnly, {}, {}});
    lastInputDefault = defaultText;
    co_return next(inputAnswers, QString());
}

QCoro::Task<QStringList> FakeDialogs::openFiles(QString title, QString filter)
{
    shown.push_back({u"openFiles"_s, QString(), title, BoxStyle::OkOnly, {}, {}});
    lastFilter = filter;
    co_return next(fileAnswers, QStringList());
}

QCoro::Task<QString> FakeDialogs::browseForFolder(QString title)
{
    shown.push_back({u"folder"_s, QString(), title, BoxStyle::OkOnly, {}, {}});
    co_return next(folderAnswers, QString());
}

// Only "message" entries count; text, input, file, folder and save dialogs are left out.
QStringList FakeDialogs::messages() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == u"message"_s)
            texts.append(s.text);
    return texts;
}
