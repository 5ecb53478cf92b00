// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/LeftoverProcesses.h"
#include "support/ShortLimits.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

// Tests of windows get a QApplication; the rest link no widgets.
#if PRESSLING_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test program runs headless and keeps its settings, registry store and
// caches in a folder of its own, so no test reads or writes the user's files.
int main(int argc, char *argv[])
{
    LeftoverProcesses::adoptOrphans();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Inherited by every program a test starts and read by every pipeline a
    // test builds: a stuck printer or script fails its test in seconds.
    qputenv("PRESSLING_JOB_TIMEOUT", QByteArray::number(ShortLimits::printJob.count()));
    qputenv("EPS2JPG_TIMEOUT", QByteArray::number(ShortLimits::script.count()));
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QStandardPaths::setTestModeEnabled(true);

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverProcesses);
    const int result = RUN_ALL_TESTS();
    LeftoverProcesses::stopAll();
    return result;
}
