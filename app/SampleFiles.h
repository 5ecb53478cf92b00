// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringView>

class Dialogs;
class InputList;
class Shell;

// The steps of "Load Sample/Example Files" that can fail, by the numbers its
// error box shows.
enum class AddSamplesStep : int
{
    ListSamples = 100,
    AddSample = 104, // one file, once for each
    AskToOpenFolder = 106,
    OpenFolder = 108,
};

// "Load Sample/Example Files": lists every file of the Samples folder beside
// the program, then offers to show that folder in the file manager.
class SampleFiles : public QObject
{
    Q_OBJECT

public:
    SampleFiles(InputList &list, Dialogs &dialogs, Shell *shell, QString applicationFolder,
                QObject *parent = nullptr);

    QCoro::Task<> addSamples();
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = u"PushButton7_Click";

private:
    InputList &m_list;
    Dialogs &m_dialogs;
    Shell *m_shell;
    QString m_applicationFolder;
    Lifetime m_lifetime;
};
