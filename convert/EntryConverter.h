// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "inputs/ListedEntry.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>

class ErrorTrap;
class StopToken;
class PrinterStage;
class RasteriserStage;

// What became of one entry: its PDF, or the step that failed and why.
struct EntryResult
{
    EntryId entry = 0; // which entry of the list, wherever it stands now
    int position = 0;  // in the run's list, from 1
    QString inputPath;
    QString outputPath; // the PDF's path, made or not
    bool converted = false;
    int failedStep = 0; // 0 when no step failed
    QString reason;     // why no PDF was made
};

// Turns one entry into its PDF: the output path from the entry's name, the
// printer's handshake, the rasterising script, the print, and the wait until
// the printer has published the PDF (the steps of ConvertStep from
// MakeOutputPath to AwaitPdf). Both front ends convert through it: the
// window's run with a trap that shows each failure in the error box, each
// command-line worker with one that only records.
//
// The entries of one run lie between beginRun() and endRun(), which claim and
// release the stages' staging files.
class EntryConverter
{
public:
    EntryConverter(RasteriserStage &rasteriser, PrinterStage &printer);
    ~EntryConverter();
    EntryConverter(const EntryConverter &) = delete;
    EntryConverter &operator=(const EntryConverter &) = delete;

    // "" when a run may begin; otherwise why not, for the user to read.
    QString beginRun();
    void endRun();

    // Converts the entry into a PDF in the folder `outputFolderText` names.
    // The entry's failure is the first the trap holds since its caller last
    // cleared it, so the caller's own steps before this one count too. When
    // `stop` says "now", the stage at work gives up at once, nothing after it
    // starts, and the entry ends without a PDF, "Stopped.".
    QCoro::Task<EntryResult> convert(ListedEntry entry, QString outputFolderText, ErrorTrap &trap,
                                     const StopToken &stop);

private:
    // The stage the entry waits for: the one a cancel interrupts.
    enum class Working
    {
        Nothing,
        Rasteriser,
        Printer,
    };

    // Tells the stage at work, if any, to give up its entry.
    void stopWorkingStage();

    RasteriserStage &m_rasteriser;
    PrinterStage &m_printer;
    Working m_working = Working::Nothing;
    QMetaObject::Connection m_stopHeard;
    Lifetime m_lifetime;
};
