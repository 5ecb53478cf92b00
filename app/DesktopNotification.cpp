// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DesktopNotification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
// The action a click on the notification itself invokes.
const QString DefaultAction = u"default"_s;
// A notification service answers at once; one that does not must not hold
// up the end of a command-line run.
constexpr int ReplyTimeoutMs = 3000;

} // namespace

DesktopNotification::DesktopNotification(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{}

bool DesktopNotification::show(const QString &summary, const QString &body, bool clickable)
{
    if (!m_bus.isConnected())
        return false;
    if (clickable && !m_listening) {
        m_listening = m_bus.connect(Service, Path, Service, u"ActionInvoked"_s, this,
                                    SLOT(onActionInvoked(uint, QString)));
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Service, u"Notify"_s);
    // The desktop entry's name lets the service show the program's icon and
    // group its notifications.
    const QVariantMap hints{{u"desktop-entry"_s, QGuiApplication::desktopFileName()}};
    notify << QGuiApplication::applicationDisplayName() << m_id << u"pressling"_s << summary << body
           << (clickable ? QStringList{DefaultAction, u"Show"_s} : QStringList()) << hints << -1;
    // Asked without waiting: the window goes on while the desktop answers.
    m_asked = m_bus.asyncCall(notify, ReplyTimeoutMs);
    auto *answer = new QDBusPendingCallWatcher(*m_asked, this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid())
                    m_id = reply.value();
            });
    return true;
}

void DesktopNotification::waitUntilShown()
{
    if (m_asked)
        m_asked->waitForFinished();
}

void DesktopNotification::onActionInvoked(uint id, const QString &action)
{
    if (id == m_id && action == DefaultAction)
        Q_EMIT clicked();
}
