// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/RunEndNotice.h"
#include "app/DesktopNotification.h"
#include "convert/ConversionRun.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/Wait.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QVariantMap>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The desktop's notification service as a test's stand-in: it keeps every
// notice it is asked to show.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One notice as the service received it: its summary, body and action keys.
    struct Shown
    {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;

public Q_SLOTS:
    // Exported on the bus with the Notify signature; the unnamed arguments are ignored. It returns
    // the running count as the notice id, so the first notice gets id 1, which is the id the click
    // test sends back.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        shown.append({summary, body, actions});
        return uint(shown.size());
    }
};

// A session bus of the test's own, so nothing reaches the desktop the tests
// run on, and the service on it.
class RunEndNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts a private session daemon that prints its address on standard output (descriptor
        // 1). The first line read back is that address.
        daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(daemon.waitForStarted());
        // Waits up to 5000 ms for the address line before reading it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return daemon.canReadLine(); }, 5000));
        const QString address = QString::fromUtf8(daemon.readLine().trimmed());
        // Named connections, so TearDown can disconnect them by the same names.
        bus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, u"notices"_s));
        // The service has a connection of its own, as the desktop's has.
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, u"notification service"_s));
        ASSERT_TRUE(bus->isConnected() && serviceBus->isConnected());
        // Registering the well-known name and object path makes the service reachable where
        // notices are sent.
        ASSERT_TRUE(serviceBus->registerService(u"org.freedesktop.Notifications"_s));
        ASSERT_TRUE(serviceBus->registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                               QDBusConnection::ExportAllSlots));
        // The output folder is set before any test converts anything.
        window.findChild<QLineEdit *>(u"outputFolderEdit"_s)->setText(u"/out/"_s);
        // One file becomes a PDF, one does not.
        app.rasteriser.behaviour = [](QString input, ErrorTrap &) -> QCoro::Task<bool> {
            // Any input whose path contains "bad" fails, so "/eps/bad.eps" fails and
            // "/eps/good.eps" succeeds.
            co_return !input.contains(u"bad"_s);
        };
    }

    void TearDown() override
    {
        // Both connections are released and disconnected by name before the daemon is killed.
        bus.reset();
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(u"notices"_s);
        QDBusConnection::disconnectFromBus(u"notification service"_s);
        daemon.kill();
        daemon.waitForFinished();
    }

    void convert()
    {
        // Two files, one good and one bad, give the summary "Converted 1 of 2 files, 1 failed".
        window.inputList().addMany({u"/eps/good.eps"_s, u"/eps/bad.eps"_s});
        // The spy is created before the click, so a quick finish is not missed.
        QSignalSpy finished(&window.conversionRun(), &ConversionRun::runFinished);
        QTest::mouseClick(app.control<QPushButton>("startButton"), Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(finished.count(), 1);
    }

    // What the service has been asked to show until now: a notice sent
    // before a last one of the test's own has reached it by then.
    QStringList shownUntilNow()
    {
        DesktopNotification last(*bus);
        // The bus delivers one connection's messages in order, and notices from a test's
        // RunEndNotice go out on this same connection. So once "last" has arrived, every earlier
        // notice has arrived too.
        last.show(u"last"_s, QString(), false);
        EXPECT_EVENTUALLY(!service.shown.isEmpty() && service.shown.back().summary == u"last"_s);
        QStringList summaries;
        // The "+ 1" bound leaves out the trailing "last". The list is then cleared, so the next
        // call starts empty.
        for (qsizetype i = 0; i + 1 < service.shown.size(); ++i)
            summaries.append(service.shown[i].summary);
        service.shown.clear();
        return summaries;
    }

    QProcess daemon;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<QDBusConnection> serviceBus;
    NotificationService service;
    AppHarness app;
    // Members are initialised in declaration order, so app must come before window, which is bound
    // to what app.start() returns.
    MainWindow &window = app.start();
};

TEST_F(RunEndNoticeTest, aLongRunEndingBehindOtherWindowsSaysSoAndItsClickAsksForTheWindow)
{
    DesktopNotification notification(*bus);
    // The options are a callback saying whether the window is active and a minimum run length.
    // Returning false with 0ms makes every run count as long and ended behind other windows.
    RunEndNotice notice(window.conversionRun(), notification, {[] { return false; }, 0ms});
    QSignalSpy wanted(&notice, &RunEndNotice::windowWanted);
    convert();
    EXPECT_EVENTUALLY_EQ(service.shown.size(), 1);
    // An ASSERT, so shown[0] is read only when exactly one notice arrived.
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].summary, u"Converted 1 of 2 files, 1 failed"_s);
    EXPECT_TRUE(service.shown[0].actions.contains(u"default"_s));

    // Another program's notice clicked is none of ours.
    const auto click = [](uint id) {
        return QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                          u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s)
               << id << u"default"_s;
    };
    // Id 7 was never returned by Notify, while id 1 was, so only the second click raises
    // windowWanted.
    serviceBus->send(click(7));
    serviceBus->send(click(1));
    EXPECT_EVENTUALLY_EQ(wanted.count(), 1);
}

TEST_F(RunEndNoticeTest, aShortRunOrOneTheWindowShowsSaysNothingOnTheDesktop)
{
    const struct
    {
        const char *name;
        bool active;
        std::chrono::milliseconds longRun;
    } table[] = {
        {"short, behind", false, 1h},
        {"long, active", true, 0ms},
    };
    for (const auto &row : table) {
        DesktopNotification notification(*bus);
        RunEndNotice notice(window.conversionRun(), notification,
                            {[&row] { return row.active; }, row.longRun});
        convert();
        // Clearing the list lets the next row convert the same two files instead of four.
        window.inputList().clear();
        EXPECT_EQ(shownUntilNow(), QStringList()) << row.name;
    }
}

TEST_F(RunEndNoticeTest, withoutASessionBusNothingIsShownAndTheRunEndsAsAlways)
{
    // A connection named "no bus" is never connected, so show() reports false and the run still
    // finishes.
    DesktopNotification notification(QDBusConnection(u"no bus"_s));
    EXPECT_FALSE(notification.show(u"Converted 1 of 1 file"_s, QString(), true));
    RunEndNotice notice(window.conversionRun(), notification, {[] { return false; }, 0ms});
    convert();
    EXPECT_EQ(shownUntilNow(), QStringList());
}

} // namespace

#include "RunEndNoticeTest.moc"
