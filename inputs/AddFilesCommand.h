// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringView>

class Dialogs;
class InputList;

// The steps of "Add EPS File(s)" that can fail, by the numbers its error box
// shows.
enum class AddFilesStep : int
{
    ChooseFiles = 112, // the open-files dialog
    AddOneFile = 122,
    AddSelection = 140, // several files, as one batch
};

// "Add EPS File(s)": the open-files dialog, and every file chosen in it
// appended to the list in the order the dialog returned them.
class AddFilesCommand : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        InputList &list;
        Dialogs &dialogs;
    };

    explicit AddFilesCommand(Parts parts, QObject *parent = nullptr);

    QCoro::Task<> addFiles();
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = u"PushButton1_Click";

private:
    Parts m_parts;
    Lifetime m_lifetime;
};
