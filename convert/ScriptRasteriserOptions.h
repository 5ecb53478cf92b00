// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/keystore/PrinterPreferences.h"

#include <chrono>
#include <functional>
#include <QString>

class RegistryStore;

// Where the rasteriser stage finds its script and stages its files, and how
// long it waits. The defaults suit the installed program; tests point it at
// small scripts of their own with short limits.
struct ScriptRasteriserOptions
{
    // The program's folder: the script is ps/eps2jpg.sh beneath it.
    QString applicationFolder;
    // Where the input is staged. Empty: the application's ps folder, or the
    // per-user one when that cannot be written, chosen afresh for every run.
    QString stagingFolder;
    // Empty: the script beneath the application folder.
    QString scriptPath;
    // The virtual printer's key: the page the script draws follows its
    // paper and output options. None: an A4 JPEG page.
    const RegistryStore *printerKey = nullptr;
    // The run's printer preferences, read once when it started.
    PrinterPreferences preferences;
    // The folder the printer's key lives in. Its OutputFile names where the
    // next PDF goes, for every run that uses this key, so a run locks the key
    // as well as its staging folder. Empty: only the staging folder is locked.
    QString keyFolder;

    // Where pressling-gs-worker and pressling-gs-client lie: the script
    // then hands its Ghostscript runs to a warm worker of the stage's own.
    // Empty: the script runs gs itself.
    QString gsWorkerFolder;
    // Told why no worker could be had (the script then runs gs itself), at
    // most once a run; nobody when empty.
    std::function<void(const QString &)> gsWorkerUnavailable;

    // How often a wait looks at the staging folder when nothing wakes it.
    std::chrono::milliseconds poll{100};
    // How long the staged file may outlive the script before the script is
    // taken to have failed (a file system may report the removal late).
    std::chrono::milliseconds grace{1000};
    // How long the script may run before it is stopped.
    std::chrono::milliseconds bound{defaultBound()};

    // The time limit the script is handed (ScriptSettings::timeLimit) plus a
    // margin for starting up and writing the image, so the script normally
    // gives up by itself first and explains why.
    static std::chrono::milliseconds defaultBound();
};
