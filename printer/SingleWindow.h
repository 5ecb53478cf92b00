// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One window of a kind per user session. The first program to claim the kind
// holds a lock for it and listens beside the lock; a later one finds the lock
// held, asks the first to bring its window forward and shows none of its own.
// Both live in $XDG_RUNTIME_DIR (else the temporary folder), under the kind's
// name; a lock whose program has gone is taken over.
class SingleWindow : public QObject
{
    Q_OBJECT

public:
    explicit SingleWindow(const QString &kind, QObject *parent = nullptr);

    // True when this program shows the window. False when another program
    // already does: it has been asked to bring its window forward.
    bool claim();

Q_SIGNALS:
    // A later program asked for the window: it should come forward.
    void raiseRequested();

private:
    void askFirstToRaise();

    QString m_path; // the socket's; the lock's is beside it
    QLockFile m_lock;
    QLocalServer m_server;
};
