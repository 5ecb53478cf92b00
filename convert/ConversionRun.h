#pragma once

#include "core/Lifetime.h"
#include "platform/Dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringView>

class CommandWindow;
class ErrorTrap;
class InputList;
class PrinterStage;
class RasteriserStage;

// What became of one entry of a run.
struct EntryResult
{
    int position = 0;
    QString inputPath;
    QString outputPath;
    bool converted = false;
    int failedStep = 0; // 0 when no step failed
    QString reason;     // why no PDF was made
};

// A failed entry as the closing box lists it: its path and why, on one line.
QString failureLine(const EntryResult &result);

// "Start Converting To PDF": walks the input list and turns every entry into
// one PDF in the output folder. It runs as a coroutine on the user-interface
// thread, so the window stays live while a stage waits; it touches the window
// only through CommandWindow and Dialogs, so the command line drives the very
// same run.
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
    // The stage the current entry waits for: the one a stop interrupts.
    enum class Working
    {
        Nothing,
        Rasteriser,
        Printer,
    };

    QCoro::Task<> askToStop();
    QCoro::Task<EntryResult> convertEntry(int position, ErrorTrap &trap);

    Parts m_parts;
    bool m_running = false;
    Stop m_stop = Stop::No;
    Working m_working = Working::Nothing;
    Dialogs::Dismissal m_stopQuestion;
    bool m_askingToStop = false;
    Lifetime m_lifetime;
};
