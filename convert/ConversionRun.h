// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/EntryConverter.h"
#include "core/Lifetime.h"
#include "platform/Dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

class CommandWindow;
class ErrorTrap;
class InputList;
class PrinterStage;
class RasteriserStage;

// A failed entry as the closing box lists it: its path and why, on one line.
QString failureLine(const EntryResult &result);

// "Start Converting To PDF": turns every entry of the input list into one PDF
// in the output folder, each through the EntryConverter that the command
// line's workers use too. The list and the output folder are taken as they
// are when the run starts: edits while it works are for the next run. It
// runs as a coroutine on the user-interface thread, so the window stays live
// while a stage waits; it touches the window only through CommandWindow and
// Dialogs.
class ConversionRun : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        InputList &list;
        CommandWindow &window;
        Dialogs &dialogs;
        RasteriserStage &rasteriser;
        PrinterStage &printer;
    };

    explicit ConversionRun(Parts parts, QObject *parent = nullptr);

    bool isRunning() const { return m_running; }

    // The click of "Start Converting To PDF". A click while a run is going
    // offers to stop it at once instead of starting another.
    QCoro::Task<> startConverting();
    // The name the "Application Error" box gives this command.
    static constexpr QStringView ErrorLocation = u"PushButton2_Click";

    // Ends the run after the current entry (the command line's first Ctrl+C).
    void requestStop();

    // Ends the run at once, as the answer Yes to the stop question does: the
    // stage at work gives up the current entry, which gets no PDF.
    void stopNow();

Q_SIGNALS:
    void entryStarted(int position, int count, const QString &inputPath);
    void entryFinished(const EntryResult &result);
    void runFinished(bool stopped);
    // The user pressed "Open Output Folder" in the closing box.
    void outputFolderWanted(const QString &folder);

private:
    enum class Stop
    {
        No,
        AfterEntry,
        Now,
    };
    struct Snapshot
    {
        QStringList entries;
        QString outputFolderText;
    };

    QCoro::Task<> askToStop();
    QCoro::Task<EntryResult> convertEntry(int position, const Snapshot &snapshot, ErrorTrap &trap);

    Parts m_parts;
    EntryConverter m_converter;
    bool m_running = false;
    Stop m_stop = Stop::No;
    Dialogs::Dismissal m_stopQuestion;
    bool m_askingToStop = false;
    Lifetime m_lifetime;
};
