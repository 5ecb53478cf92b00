// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Shell.h"

#include <QStringList>
#include <vector>

// Records what would have been started or opened; starts nothing.
class FakeShell : public Shell
{
public:
    struct Call
    {
        QString verb, file, parameters, folder;
        int showCommand = 0;
    };

    // Every call is recorded in order and answered with result, whatever the arguments; nothing is
    // launched.
    qint32 shellExecute(QString verb, QString file, QString parameters, QString folder,
                        int showCommand) override
    {
        calls.push_back({verb, file, parameters, folder, showCommand});
        return result;
    }

    // Targets are kept in call order.
    void openDetached(QString target) override { opened.append(target); }

    std::vector<Call> calls;
    QStringList opened;
    // A test sets this to play another return value for every later call.
    qint32 result = 42;
};
