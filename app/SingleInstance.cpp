// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SingleInstance.h"

#include "keystore/UserFolders.h"

#include <memory>
#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr auto StreamVersion = QDataStream::Qt_6_4;

// The runtime folder's own "pressling" folder, made for the user alone; ""
// when it cannot be had that way (another user's, open to others).
QString privateFolder()
{
    const QString runtime = UserFolders::runtimeFolder();
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + u"/pressling"_s;
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)))
        return {};
    return folder;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_path(std::move(socketPath)), m_lock(m_path + u".lock"_s)
{
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::userSocketPath()
{
    if (const QString folder = privateFolder(); !folder.isEmpty())
        return folder + u"/window"_s;
    // The temporary folder is shared: the user's id keeps one user's window
    // from answering another's.
    return QDir::tempPath() + u"/pressling-window-"_s + QString::number(::geteuid());
}

bool SingleInstance::claim()
{
    if (!m_lock.tryLock(0))
        return false;
    // A socket left by a program that has gone is ours to replace.
    QLocalServer::removeServer(m_path);
    m_server.listen(m_path);
    return true;
}

bool SingleInstance::handOver(const QStringList &files) const
{
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << files;
    // The first program listens just after it takes the lock; a moment may
    // pass between the two.
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 500)))) {
            socket.write(message);
            // Written to the socket, the files are the first's: it reads them
            // from its queue even after this program has gone.
            socket.disconnectFromServer();
            return socket.state() == QLocalSocket::UnconnectedState ||
                   socket.waitForDisconnected(int(qMax<qint64>(deadline.remainingTime(), 1000)));
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket *later = m_server.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(later, &QLocalSocket::readyRead, later,
                [later, received] { received->append(later->readAll()); });
        // The message is whole once the sender has gone.
        connect(later, &QLocalSocket::disconnected, this, [this, later, received] {
            received->append(later->readAll());
            QStringList files;
            QDataStream stream(*received);
            stream.setVersion(StreamVersion);
            stream >> files;
            later->deleteLater();
            if (stream.status() == QDataStream::Ok)
                Q_EMIT filesReceived(files);
        });
    }
}
