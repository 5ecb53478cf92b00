// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/UserFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <QFile>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TEST(UserFolders, homeIsAnAbsoluteHomeVariableElseTheUserDatabasesHome)
{
    // The rows trace chooseHome. An absolute HOME wins. An empty or relative HOME falls back to
    // the database's home. A database home that is missing, empty or relative yields an empty
    // string, never a relative path.
    const struct
    {
        QString variable;
        const char *database;
        QString home;
    } table[] = {
        {u"/home/ann"_s, "/home/db", u"/home/ann"_s},
        {u""_s, "/home/db", u"/home/db"_s},
        {u"relative"_s, "/home/db", u"/home/db"_s},
        {u""_s, nullptr, u""_s},
        {u""_s, "", u""_s},
        {u""_s, "relative", u""_s},
    };
    for (const auto &row : table) {
        EXPECT_EQ(UserFolders::chooseHome(row.variable, row.database), row.home)
            << qPrintable(row.variable) << " / " << (row.database ? row.database : "(none)");
    }
}

// A run without HOME (a service, `env -i`) keeps its folders in the user's
// own home, never at the top of the file system.
TEST(UserFolders, withoutHomeTheBaseFoldersLieInTheUserDatabasesHome)
{
    const passwd *entry = ::getpwuid(::geteuid());
    // Skipped where the user database gives no absolute home, since every expected folder is built
    // from it.
    if (!entry || entry->pw_dir[0] != '/')
        GTEST_SKIP() << "this user has no home in the user database";
    const QString home = QFile::decodeName(entry->pw_dir);
    const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    QByteArray saved[3];
    // Saves and clears HOME and both XDG variables, so each folder must come from the user
    // database.
    for (int i = 0; i < 3; ++i) {
        saved[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    EXPECT_EQ(UserFolders::home(), home);
    EXPECT_EQ(UserFolders::configHome(), home + u"/.config"_s);
    EXPECT_EQ(UserFolders::cacheHome(), home + u"/.cache"_s);
    // An empty reason means a home was found even without HOME.
    EXPECT_EQ(UserFolders::missingHomeReason(), QString());
    // Restores only the variables that were set before. qgetenv gives a null array for an unset
    // variable but a non-null empty one for a variable set to nothing, so an unset variable stays
    // unset. The EXPECT checks above never return early, so this step always runs.
    for (int i = 0; i < 3; ++i) {
        if (!saved[i].isNull())
            qputenv(names[i], saved[i]);
    }
}

} // namespace
