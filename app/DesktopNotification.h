// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

// One notification on the desktop, through the notification service on the
// session bus (org.freedesktop.Notifications). Without a session bus, or
// without a service on it, nothing is shown and nothing waits.
class DesktopNotification : public QObject
{
    Q_OBJECT

public:
    explicit DesktopNotification(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);

    // Asks the service to show the notification, replacing the one this
    // object showed before; false when there is no bus to ask on. With
    // `clickable`, a click on it emits clicked().
    bool show(const QString &summary, const QString &body, bool clickable);
    // Waits, a few seconds at most, for the service's answer to show(): a
    // program about to end calls it, or its notice may never leave.
    void waitUntilShown();

Q_SIGNALS:
    void clicked();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);

private:
    QDBusConnection m_bus;
    uint m_id = 0; // the service's number for our notice; 0 before its answer
    bool m_listening = false;
    std::optional<QDBusPendingCall> m_asked;
};
