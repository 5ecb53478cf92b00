// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringView>

class Dialogs;
class QLineEdit;
class SettingsStore;

// The steps of the "..." button's command that can fail, by the numbers its
// error box shows.
enum class ChooseOutputFolderStep : int
{
    ChooseFolder = 100,
    ShowFolderAddingSlash = 106, // the chosen path, with the "/" it lacked
    ShowFolder = 108,            // the chosen path, already ending in "/"
};

// The output folder lives in the text box beside the "..." button; the
// settings store keeps a copy of every change, so the next start shows what
// was last there.
class OutputFolder : public QObject
{
    Q_OBJECT

public:
    // Without a settings store (the command line, some tests) the box works
    // the same and nothing is remembered.
    OutputFolder(QLineEdit &box, Dialogs &dialogs, SettingsStore &settings,
                 QObject *parent = nullptr);

    // Fills the box at start-up: the stored folder, or the default folder when
    // nothing is stored. The change handler writes it back when it differs.
    void load();

    // The "..." button: choose a folder and put it, with a trailing "/", into
    // the box.
    QCoro::Task<> chooseOutputFolder();
    // The name the "Application Error" box gives the "..." button's command.
    static constexpr QStringView ErrorLocation = u"PushButton4_Click";

private:
    void storeText();

    QPointer<QLineEdit> m_box;
    Dialogs &m_dialogs;
    SettingsStore &m_settings;
    Lifetime m_lifetime;
};
