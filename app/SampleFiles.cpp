// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SampleFiles.h"

#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "inputs/ListFolderFiles.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Question =
    u"Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?"_s;

} // namespace

SampleFiles::SampleFiles(InputList &list, Dialogs &dialogs, Shell *shell, QString applicationFolder,
                         QObject *parent)
    : QObject(parent), m_list(list), m_dialogs(dialogs), m_shell(shell),
      m_applicationFolder(std::move(applicationFolder))
{}

QCoro::Task<> SampleFiles::addSamples()
{
    ErrorTrap trap(m_dialogs, ErrorLocation.toString(), m_lifetime);
    const QString samples = m_applicationFolder + u"/Samples"_s;
    NameList names;
    co_await trap.step(AddSamplesStep::ListSamples,
                       [&] { names = ListFolderFiles(samples, u"*.*"_s); });
    // Every file goes in, whatever its name: the samples folder holds only
    // what was put there to be converted.
    const int n = names.highestPosition();
    for (int i = 1; i <= n && !trap.ended(); ++i)
        co_await trap.step(AddSamplesStep::AddSample,
                           [&] { m_list.add(samples + u'/' + names.at(i)); });
    // A question that could not be asked counts as Yes: the folder opens.
    const Dialogs::Answer answer =
        (co_await trap.await(
             AddSamplesStep::AskToOpenFolder,
             m_dialogs.messageBox(Question, Dialogs::BoxStyle::YesNo, u"Pressling"_s)))
            .value_or(Dialogs::Answer::Yes);
    if (answer != Dialogs::Answer::Yes)
        co_return;
    bool opened = false;
    co_await trap.step(AddSamplesStep::OpenFolder, [&] {
        // Results up to 32 say the folder could not be handed on.
        opened = m_shell &&
                 m_shell->shellExecute(u"open"_s, samples + u'/', QString(), QString(), 1) > 32;
    });
    // Without a file manager the user still learns where to look.
    if (!opened && !trap.ended())
        co_await m_dialogs.messageBox(
            u"No file manager could open the folder. The sample files are in:\r"_s + samples,
            Dialogs::BoxStyle::Information, u"Pressling"_s);
}
