// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionRun.h"
#include "convert/ScriptRasteriserOptions.h"
#include "core/ErrorTrap.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QTemporaryDir>

// The rasteriser stage against small scripts of the test's own, in a
// staging folder of its own, with short limits.
class ScriptStageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace std::chrono_literals;
        ASSERT_TRUE(dir.isValid());
        options.stagingFolder = dir.filePath(QStringLiteral("stage"));
        options.scriptPath = dir.filePath(QStringLiteral("script.sh"));
        options.bound = 10s;
    }

    void useScript(const QByteArray &body)
    {
        ASSERT_TRUE(writeFile(options.scriptPath, "#!/bin/sh\n" + body, true));
    }

    QTemporaryDir dir;
    ScriptRasteriserOptions options;
    FakeCommandWindow window;
    FakeDialogs dialogs;
    ErrorTrap trap{dialogs, ConversionRun::ErrorLocation.toString()};
};
