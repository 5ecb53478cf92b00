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
        (co_await trap.await(100, BrowseForFolder(m_dialogs, u"Please select folder:"_s)))
            .value_or(QString());
    if (path.isEmpty()) // 102: cancelled
        co_return;
    if (!path.endsWith(u'/')) // 104
        co_await trap.step(106, [&] { m_box->setText(path + u'/'); });
    else
        co_await trap.step(108, [&] { m_box->setText(path); });
}
