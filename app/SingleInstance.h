// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

// One window per user session. The first program to start claims the place:
// it holds a lock and listens on a local socket beside it. A later one finds
// the lock held and hands its files over the socket to the first, which
// lists them and comes forward. A lock whose program has gone (it crashed)
// is taken over at once, with the socket it left.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `socketPath`: the socket's; the lock's is beside it.
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    // The user's own place: $XDG_RUNTIME_DIR/pressling/window, the folder made
    // for the user alone when missing; else, without a runtime folder of the
    // user's own, one in the temporary folder named for the user.
    static QString userSocketPath();

    // True when this program shows the window and now listens for later ones;
    // false when another program holds the place.
    bool claim();

    // Hands `files` to the program that holds the place; false when it cannot
    // be reached.
    bool handOver(const QStringList &files) const;

Q_SIGNALS:
    // A later program handed these files over (maybe none): they belong in
    // the list, and the window should come forward.
    void filesReceived(const QStringList &files);

private:
    void accept();

    QString m_path;
    QLockFile m_lock;
    QLocalServer m_server;
};
