// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/OutputFolder.h"

#include "core/ErrorTrap.h"
#include "core/OutputFolderSetting.h"
#include "inputs/BrowseForFolder.h"

#include <memory>
#include <QLineEdit>

using namespace Qt::StringLiterals;

OutputFolder::OutputFolder(QLineEdit &box, Dialogs &dialogs, SettingsStore &settings,
                           QObject *parent)
    : QObject(parent), m_box(&box), m_dialogs(dialogs), m_settings(settings)
{
    // textChanged fires for typing and for the program's own changes alike,
    // and only when the text really changes.
    connect(m_box, &QLineEdit::textChanged, this, &OutputFolder::storeText);
}

void OutputFolder::load()
{
    m_box->setText(OutputFolderSetting::read(m_settings));
}

void OutputFolder::storeText()
{
    // A store that cannot be written is not worth a box on every keystroke:
    // the folder in the box still serves this run.
    OutputFolderSetting::write(m_settings, m_box->text());
}

QCoro::Task<> OutputFolder::chooseOutputFolder()
{
    ErrorTrap trap(m_dialogs, ErrorLocation.toString(), m_lifetime);
    const QString path =
        (co_await trap.await(ChooseOutputFolderStep::ChooseFolder,
                             BrowseForFolder(m_dialogs, u"Please select folder:"_s)))
            .value_or(QString());
    // Cancelled, or the window went while the chooser was open.
    if (path.isEmpty())
        co_return;
    if (!path.endsWith(u'/'))
        co_await trap.step(ChooseOutputFolderStep::ShowFolderAddingSlash,
                           [&] { m_box->setText(path + u'/'); });
    else
        co_await trap.step(ChooseOutputFolderStep::ShowFolder, [&] { m_box->setText(path); });
}
