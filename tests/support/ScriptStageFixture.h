// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionRun.h"
#include "convert/ScriptRasteriserOptions.h"
#include "core/ErrorTrap.h"
#include "platform/SystemShell.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QTemporaryDir>

// The rasteriser stage against small scripts of the test's own, in a
// staging folder of its own, with short limits; no desktop opener is ever
// started.
class ScriptStageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace std::chrono_literals;
        ASSERT_TRUE(dir.isValid());
        options.stagingFolder = dir.filePath(QStringLiteral("stage"));
        options.scriptPath = dir.filePath(QStringLiteral("script.sh"));
        options.poll = 20ms;
        options.grace = 300ms;
        options.bound = 10s;
    }

    void useScript(const QByteArray &body)
    {
        ASSERT_TRUE(writeFile(options.scriptPath, "#!/bin/sh\n" + body, true));
    }

    QTemporaryDir dir;
    ScriptRasteriserOptions options;
    SystemShell shell{QStringLiteral("/nonexistent/opener")};
    FakeCommandWindow window;
    FakeDialogs dialogs;
    ErrorTrap trap{dialogs, ConversionRun::ErrorLocation.toString()};
};
