// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SingleInstance.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/ListEntries.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture that gives each test a fresh temporary folder, so the socket path is unique to the test
// and never meets another test's socket or a running program's.
class SingleInstanceTest : public ::testing::Test
{
protected:
    // Stops the test before any socket is made under a folder that was never created.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    // Declared after folder, so it is built from the created folder's path; members initialise in
    // declaration order.
    const QString socket = folder.filePath(u"window"_s);
};

TEST_F(SingleInstanceTest, aLaterStartHandsItsFilesToTheFirstWindowsList)
{
    AppHarness app;
    MainWindow &window = app.start();
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    // Sends the files the first instance receives into the window's list, so the list can show
    // what each handover delivered.
    QObject::connect(&first, &SingleInstance::filesReceived, &window,
                     [&window](const QStringList &files) { window.addFiles(files); });

    SingleInstance later(socket);
    // The first instance already holds the socket, so this claim fails and the instance can only
    // send.
    EXPECT_FALSE(later.claim());
    // The second name holds a newline; the expected list checks that it arrives as a single entry
    // and does not split into two.
    EXPECT_TRUE(later.handOver({u"/figs/a.eps"_s, u"/figs/line\nbreak.eps"_s}));
    // A temporary instance hands over without claiming at all; its file lands after the two sent
    // before it.
    EXPECT_TRUE(SingleInstance(socket).handOver({u"/figs/b.eps"_s}));
    // Received files arrive through the event loop rather than during handOver, so the check waits
    // for them instead of reading the list at once.
    EXPECT_EVENTUALLY_EQ(
        entries(window.inputList()),
        (QStringList{u"/figs/a.eps"_s, u"/figs/line\nbreak.eps"_s, u"/figs/b.eps"_s}));

    // A start without files still asks for the window.
    QSignalSpy asked(&first, &SingleInstance::filesReceived);
    // An empty list is still handed over and still raises the signal once.
    EXPECT_TRUE(SingleInstance(socket).handOver({}));
    EXPECT_EVENTUALLY_EQ(asked.count(), 1);
    // The signal's argument is an empty list, not a missing one.
    EXPECT_EQ(asked.constFirst().constFirst().toStringList(), QStringList());
}

TEST_F(SingleInstanceTest, theSocketOfAWindowThatCrashedIsTakenOverAtOnce)
{
    // A window killed while it listened leaves its socket behind, bound to
    // nobody. (Its lock, naming a process that has gone, is the program test's.)
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(leftover, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    // sun_path must also hold the terminating NUL, hence strictly less; the address was zeroed, so
    // the copy leaves that NUL in place.
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.cbegin(), name.cend(), address.sun_path);
    // Binding creates the socket file; closing without listening leaves the file with nobody
    // answering on it.
    ASSERT_EQ(::bind(leftover, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(leftover);
    ASSERT_TRUE(QFileInfo(socket).exists());

    SingleInstance next(socket);
    // The claim succeeds even though the file exists, because no process answers on it.
    ASSERT_TRUE(next.claim());
    QSignalSpy received(&next, &SingleInstance::filesReceived);
    // A handover reaching the new holder shows that it really listens on the reused path.
    EXPECT_TRUE(SingleInstance(socket).handOver({u"/figs/a.eps"_s}));
    EXPECT_EVENTUALLY_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, aClosedWindowLeavesThePlaceToTheNext)
{
    {
        SingleInstance closed(socket);
        // The claim ends with this scope, so the place is free again before the next instance is
        // made.
        ASSERT_TRUE(closed.claim());
    }
    SingleInstance next(socket);
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, theUsersPlaceIsAFolderOfTheirsAloneInTheRuntimeFolder)
{
    // The real per-user path, built from XDG_RUNTIME_DIR rather than from the fixture's folder.
    const QString path = SingleInstance::userSocketPath();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_EQ(path, runtime + u"/pressling/window"_s);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFileInfo(runtime + u"/pressling"_s).isDir());
    // No group or other bit may be set: the folder is readable, writable and enterable only by its
    // owner.
    EXPECT_FALSE(QFileInfo(runtime + u"/pressling"_s).permissions() & others);
}

} // namespace
