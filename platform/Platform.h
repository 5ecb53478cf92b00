// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class Dialogs;
class Shell;
class RegistryStore;
class PrinterCollection;
class SettingsStore;
class Clock;
class RandomSource;

// The services of the system underneath, each behind its own seam. The real
// program fills it with the system's implementations, tests with fakes.
struct Platform
{
    // The folder of the running program, without a trailing "/".
    QString applicationFolder;

    Dialogs *dialogs = nullptr;
    Shell *shell = nullptr;
    RegistryStore *registry = nullptr;
    PrinterCollection *printers = nullptr;
    SettingsStore *settings = nullptr;
    Clock *clock = nullptr;
    RandomSource *random = nullptr;
};
