// SPDX-License-Identifier: GPL-3.0-or-later

#include "SingleWindow.h"

#include "keystore/UserFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString folder()
{
    const QString runtime = UserFolders::runtimeFolder();
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// The temporary folder is shared: the user's id keeps one user's window
// from answering another's.
QString pathFor(const QString &kind)
{
    return folder() + u'/' + kind + u'-' + QString::number(::getuid());
}

} // namespace

SingleWindow::SingleWindow(const QString &kind, QObject *parent)
    : QObject(parent), m_path(pathFor(kind)), m_lock(m_path + u".lock"_s)
{
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *asker = m_server.nextPendingConnection()) {
            connect(asker, &QLocalSocket::disconnected, asker, &QObject::deleteLater);
            asker->disconnectFromServer();
            Q_EMIT raiseRequested();
        }
    });
}

bool SingleWindow::claim()
{
    if (m_lock.tryLock(0)) {
        // A socket left by a program that has gone is ours to replace.
        QLocalServer::removeServer(m_path);
        m_server.listen(m_path);
        return true;
    }
    askFirstToRaise();
    return false;
}

void SingleWindow::askFirstToRaise()
{
    // The first program listens just after it takes the lock; a moment may
    // pass between the two.
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        // Being connected is the request: the first takes it from its queue
        // even after this program has gone.
        if (socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 500))))
            return;
        QThread::msleep(50);
    }
}
