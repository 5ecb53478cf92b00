// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PdfWriterOptions.h"

#include <optional>
#include <QString>
#include <QStringList>

// What the user asked for on the command line.
struct CommandLineRequest
{
    enum class Action
    {
        Window, // no batch option: open the main window
        Help,
        Version,
        Convert,
        UsageError, // `error` says what is wrong
    };

    Action action = Action::Window;
    QString outputFolder; // empty: the stored output folder
    // For the window, the files and folders it lists; for --convert, those
    // it converts.
    QStringList paths;
    // The window opens beside one already open instead of handing it the
    // paths.
    bool newWindow = false;
    // --convert ends with a desktop notification saying how the run went.
    bool notify = false;
    QString error;
    int jobs = 0; // workers converting at once; 0: one per processor the run may use

    // Output options for this run alone, over the stored printer preferences.
    std::optional<PdfWriterOptions::Page> page;
    bool lossless = false;
    std::optional<int> resolution;
    bool vector = false;

    // The stored preferences with this run's options on top.
    PdfWriterOptions outputOptions(PdfWriterOptions stored) const;
};

// Reads the arguments that follow the program name.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// How many workers a run starts, and when that is fewer than the user asked
// for, a note saying so ("" otherwise).
struct WorkerCount
{
    int workers = 1;
    QString note;
};

// `asked`: --jobs, 0 when not given (then one per processor); `entries`: the
// files to convert (at least 1); `processors`: those the run may use.
WorkerCount workersFor(int asked, int entries, int processors);

// The text of --help.
QString usageText();
