// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SkinFramework.h"

#include "platform/RuntimeError.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 LargestSkin = 1 << 20;

// Qt reports a style sheet it cannot parse only as a warning while it polishes
// a widget. The catcher listens for that warning during one probe and passes
// every other message on.
class ParseWarningCatcher
{
public:
    ParseWarningCatcher() : m_previous(qInstallMessageHandler(&ParseWarningCatcher::handle))
    {
        s_current = this;
    }
    ~ParseWarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    ParseWarningCatcher(const ParseWarningCatcher &) = delete;
    ParseWarningCatcher &operator=(const ParseWarningCatcher &) = delete;

    const QString &problem() const { return m_problem; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ParseWarningCatcher *self = s_current;
        if (self && type == QtWarningMsg && message.startsWith(u"Could not parse"_s)) {
            if (self->m_problem.isEmpty())
                self->m_problem = message;
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline ParseWarningCatcher *s_current = nullptr;
    QtMessageHandler m_previous;
    QString m_problem;
};

// Under a style sheet Qt drops the fonts that controls only inherit (the
// frame's caption, the list's header fall back to the desktop font). Giving
// every control its present font as its own keeps the window's type: the
// skin changes colours and shapes only.
void keepFonts(QWidget &window)
{
    window.setFont(window.font());
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls)
        control->setFont(control->font());
}

} // namespace

SkinFramework::SkinFramework(QObject *parent) : QObject(parent) {}

SkinFramework::~SkinFramework() = default;

void SkinFramework::loadSkin(const QString &path, const QString &scheme)
{
    if (!scheme.isEmpty())
        throw RuntimeError(u"The skin has no colour scheme named "_s + scheme);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(u"Cannot read the skin "_s + path + u": "_s + file.errorString());
    const QByteArray bytes = file.read(LargestSkin + 1);
    if (bytes.size() > LargestSkin)
        throw RuntimeError(u"The skin "_s + path + u" is too large to be a style sheet"_s);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw RuntimeError(u"The skin "_s + path + u" is not UTF-8 text"_s);
    m_styleSheet = std::move(text);
    m_skinFile = path;
    m_loaded = true;
}

QString SkinFramework::parseProblem(const QString &styleSheet)
{
    ParseWarningCatcher catcher;
    QWidget probe;
    probe.setStyleSheet(styleSheet);
    probe.ensurePolished();
    return catcher.problem();
}

void SkinFramework::applyTo(QWidget &window)
{
    if (!m_loaded)
        throw RuntimeError(u"No skin is loaded"_s);
    if (m_rejectFaultySkin) {
        const QString problem = parseProblem(m_styleSheet);
        if (!problem.isEmpty())
            throw RuntimeError(u"The skin "_s + m_skinFile +
                               u" is not a style sheet Qt can parse"_s);
    }
    if (m_applyOptions & ApplyToWindow) {
        keepFonts(window);
        window.setStyleSheet(m_styleSheet);
    }
    // The skin stays on the application until the program ends, as it does
    // on the window.
    if (m_applyToNewWindows)
        qApp->setStyleSheet(m_styleSheet);
}
