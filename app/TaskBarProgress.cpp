// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/TaskBarProgress.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <utility>

using namespace Qt::StringLiterals;

TaskBarProgress::TaskBarProgress(QString desktopFile)
    : m_application(u"application://"_s + desktopFile + u".desktop"_s)
{}

void TaskBarProgress::show(double fraction)
{
    send(fraction, true);
}

void TaskBarProgress::hide()
{
    // Hiding sends progress 0 with visibility off, so the dock clears the bar instead of leaving
    // it at its last value.
    send(0, false);
}

void TaskBarProgress::send(double fraction, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, the update is dropped silently.
    if (!bus.isConnected())
        return;
    // The path is the sender's own; the docks match the entry by the
    // application named in the first argument.
    const QByteArray key =
        QCryptographicHash::hash(m_application.toUtf8(), QCryptographicHash::Md5);
    QDBusMessage update = QDBusMessage::createSignal(
        u"/com/canonical/unity/launcherentry/"_s + QString::fromLatin1(key.toHex()),
        u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s);
    update << m_application
           << QVariantMap{{u"progress"_s, fraction}, {u"progress-visible"_s, visible}};
    bus.send(update);
}
