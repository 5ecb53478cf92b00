// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionSteps.h"
#include "convert/EntryConverter.h"
#include "convert/RunStages.h"
#include "core/Lifetime.h"
#include "inputs/ListedEntry.h"
#include "platform/Dialogs.h"

#include <memory>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

class CommandWindow;
class ErrorTrap;
class InputList;
class StopToken;

// A failed entry as the closing box lists it: its path and why, on one line.
QString failureLine(const EntryResult &result);

// "Start Converting To PDF": turns every entry of the input list into one PDF
// in the output folder, each through the EntryConverter that the command
// line's workers use too. Each run has stages of its own, made as it starts
// (a private run folder, and the printer preferences read then), and takes
// the list, with each entry's identity, and the output folder as they are
// then: edits while it works are for the next run, and its results name
// their entries, wherever those stand by then. It runs as a coroutine on the
// user-interface thread, so the window stays live while a stage waits; it
// touches the window only through CommandWindow and Dialogs.
class ConversionRun : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        InputList &list;
        CommandWindow &window;
        Dialogs &dialogs;
        RunStagesSource stagesForRun;
    };

    explicit ConversionRun(Parts parts, QObject *parent = nullptr);
    ~ConversionRun() override;

    bool isRunning() const { return m_running; }

    // The click of "Start Converting To PDF". A click while a run is going
    // offers to stop it at once instead of starting another.
    QCoro::Task<> startConverting();
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = ConvertErrorLocation;

    // Ends the run after the current entry (the command line's first Ctrl+C).
    void requestStop();

    // Ends the run at once, as the answer Yes to the stop question does: the
    // stage at work gives up the current entry, which gets no PDF.
    void stopNow();

Q_SIGNALS:
    // The run has taken these entries, in order.
    void runStarted(const QList<EntryId> &entries);
    void entryStarted(EntryId entry, int position, int count, const QString &inputPath);
    void entryFinished(const EntryResult &result);
    void runFinished(bool stopped);
    // The user pressed "Open Output Folder" in the closing box.
    void outputFolderWanted(const QString &folder);

private:
    struct Snapshot
    {
        QList<ListedEntry> entries;
        QString outputFolderText;
    };

    QCoro::Task<> askToStop();
    QCoro::Task<EntryResult> convertEntry(int position, const Snapshot &snapshot, ErrorTrap &trap);
    void endRun();

    Parts m_parts;
    // The run's own, from its start to its end.
    std::unique_ptr<RunStages> m_stages;
    std::unique_ptr<EntryConverter> m_converter;
    std::unique_ptr<StopToken> m_stop;
    bool m_running = false;
    Dialogs::Dismissal m_stopQuestion;
    bool m_askingToStop = false;
    Lifetime m_lifetime;
};
