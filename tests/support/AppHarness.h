// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/EntryStateModel.h"
#include "app/MainWindow.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeRandom.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeShell.h"
#include "support/FakeStages.h"
#include "support/TestAppFolder.h"

#include <iterator>
#include <memory>
#include <ostream>
#include <QTest>

// A row's mark by its name in a failure, not as the bytes of a number.
inline void PrintTo(EntryStateModel::State state, std::ostream *out)
{
    static const char *const names[] = {"None", "Waiting", "Converting", "Converted", "Failed"};
    const auto at = static_cast<std::size_t>(state);
    *out << "State::" << (at < std::size(names) ? names[at] : "?");
}

// The main window over fakes of every service and a temporary application
// folder. Tests arrange the folder and the fakes, then build or start it.
struct AppHarness
{
    Platform platform()
    {
        Platform p;
        p.applicationFolder = folder.path();
        p.dialogs = &dialogs;
        p.shell = &shell;
        p.settings = &settings;
        p.clock = &clock;
        p.random = &random;
        return p;
    }

    // The window as constructed, before its load sequence.
    MainWindow &build()
    {
        window =
            std::make_unique<MainWindow>(platform(), sameStagesEveryRun({&rasteriser, &printer}));
        return *window;
    }

    // The window loaded and shown, as the program starts it.
    MainWindow &start()
    {
        if (!window)
            build();
        window->load();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    template <typename T> T *control(const char *name) const
    {
        auto *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TestAppFolder folder;
    FakeDialogs dialogs;
    FakeShell shell;
    FakeSettingsStore settings;
    FakeClock clock;
    FakeRandom random;
    FakeRasteriser rasteriser;
    FakePrinter printer;
    std::unique_ptr<MainWindow> window;
};
