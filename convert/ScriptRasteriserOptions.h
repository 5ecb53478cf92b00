// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PrinterPreferences.h"

#include <chrono>
#include <functional>
#include <QString>

// Where the rasteriser stage finds its script and stages its files, and how
// long it waits. The defaults suit the installed program; tests point it at
// small scripts of their own with short limits.
struct ScriptRasteriserOptions
{
    // The program's folder: the script is ps/eps2jpg.sh beneath it.
    QString applicationFolder;
    // Where the input is staged: the run's private staging folder (by its
    // name, or through the handle its run holds). Required.
    QString stagingFolder;
    // Empty: the script beneath the application folder.
    QString scriptPath;
    // The run's printer preferences, read once when it started: the page
    // the script draws follows their paper and output options.
    PrinterPreferences preferences;

    // Where pressling-gs-worker and pressling-gs-client lie: the script
    // then hands its Ghostscript runs to a warm worker of the stage's own.
    // Empty: the script runs gs itself.
    QString gsWorkerFolder;
    // Told why no worker could be had (the script then runs gs itself), at
    // most once a run; nobody when empty.
    std::function<void(const QString &)> gsWorkerUnavailable;

    // How long the script may run before it is stopped.
    std::chrono::milliseconds bound{defaultBound()};

    // The time limit the script is handed (ScriptSettings::timeLimit) plus a
    // margin for starting up and writing the image, so the script normally
    // gives up by itself first and explains why.
    static std::chrono::milliseconds defaultBound();
};
