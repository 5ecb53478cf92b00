// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Shell.h"

// The desktop shell of this system. A program file (executable, in a format
// the system can run) is started directly, detached; a folder, a document or
// an address goes to the desktop's opener, detached too. The window
// style has no meaning for a child process here and is not used.
class SystemShell : public Shell
{
public:
    // Any result above 32: the request was accepted.
    static constexpr qint32 Accepted = 42;

    // `opener` is the program that opens folders, documents and addresses.
    explicit SystemShell(QString opener = QStringLiteral("xdg-open"));

    qint32 shellExecute(QString verb, QString file, QString parameters, QString folder,
                        int showCommand) override;
    void openDetached(QString target) override;

private:
    static qint32 startProgram(const QString &path, const QString &parameters,
                               const QString &folder);
    qint32 handToOpener(const QString &target);

    QString m_opener;
};
