#include "support/FakeDialogs.h"

#include "support/Gate.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace {
template <typename T> T next(std::deque<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

QCoro::Task<int> FakeDialogs::messageBox(QString text, int style, QString title)
{
    shown.push_back({u"message"_s, text, title, style});
    co_return next(messageAnswers, int((style & 0x7) == YesNo ? Yes : Ok));
}

FakeDialogs::FakeDialogs() : m_held(std::make_unique<Gate>()) {}

FakeDialogs::~FakeDialogs() = default;

QCoro::Task<int> FakeDialogs::question(QString text, QString title, Dismissal &dismissal)
{
    if (!holdQuestions)
        co_return co_await messageBox(text, YesNo, title);
    shown.push_back({u"message"_s, text, title, YesNo});
    m_held->close();
    dismissal.setCloser([this] { answerQuestion(No); });
    co_await qCoro(m_held.get(), &Gate::opened);
    co_return m_heldAnswer;
}

bool FakeDialogs::questionOpen() const
{
    return !m_held->isOpen();
}

void FakeDialogs::answerQuestion(int answer)
{
    if (m_held->isOpen())
        return;
    m_heldAnswer = answer;
    m_held->open();
}

QCoro::Task<QString> FakeDialogs::inputBox(QString prompt, QString title, QString defaultText)
{
    shown.push_back({u"input"_s, prompt, title, 0});
    lastInputDefault = defaultText;
    co_return next(inputAnswers, QString());
}

QCoro::Task<QString> FakeDialogs::openFiles(QString title, QString filter)
{
    shown.push_back({u"openFiles"_s, QString(), title, 0});
    lastFilter = filter;
    co_return next(fileAnswers, QString());
}

QCoro::Task<QString> FakeDialogs::browseForFolder(QString title)
{
    shown.push_back({u"folder"_s, QString(), title, 0});
    co_return next(folderAnswers, QString());
}

QStringList FakeDialogs::messages() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == u"message"_s)
            texts.append(s.text);
    return texts;
}
