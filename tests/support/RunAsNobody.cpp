// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/RunAsNobody.h"

#include "support/TestFiles.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Marks the current test skipped from outside its body.
void skipTest(const std::string &why)
{
    [&why] { GTEST_SKIP() << why; }();
}

// What everyone may read, and enter or run.
constexpr QFile::Permissions readable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions enterable =
    readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Copies `source` to `target`, a file everyone may read (and run when it is
// a program), making the folders on the way.
bool copyForAll(const QString &source, const QString &target, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(target).path());
    return QFile::copy(source, target) && QFile::setPermissions(target, permissions);
}

// The sanitizers read their suppression files in the child too: each one
// named in an *SAN_OPTIONS variable is copied into `folder` and the variable
// names the copy.
bool copySuppressions(QProcessEnvironment &environment, const QString &folder)
{
    static const QRegularExpression named(u"(^|[: ])suppressions=([^: ]+)"_s);
    for (const QString &variable : {u"ASAN_OPTIONS"_s, u"LSAN_OPTIONS"_s, u"UBSAN_OPTIONS"_s}) {
        QString options = environment.value(variable);
        const QRegularExpressionMatch match = named.match(options);
        if (!match.hasMatch())
            continue;
        const QString copy = folder + u'/' + variable.toLower() + u".supp"_s;
        if (!copyForAll(match.captured(2), copy, readable))
            return false;
        options.replace(match.capturedStart(2), match.capturedLength(2), copy);
        environment.insert(variable, options);
    }
    return true;
}

} // namespace

bool rerunAsNobody(const QStringList &shipped)
{
    if (::geteuid() != 0)
        return false;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody) {
        skipTest("there is no user \"nobody\" to run this test as, and as root it proves nothing");
        return true;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();

    // Under /tmp rather than TMPDIR, which may be as private as the build.
    QTemporaryDir folder(u"/tmp/pressling-nobody-XXXXXX"_s);
    EXPECT_TRUE(folder.isValid() && QFile::setPermissions(folder.path(), enterable));
    const QString program =
        folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(copyForAll(QCoreApplication::applicationFilePath(), program, enterable));
    const QString stage = folder.filePath(u"stage"_s);
    EXPECT_TRUE(QDir().mkpath(stage) && QFile::setPermissions(stage, enterable));
    for (const QString &file : shipped) {
        const QString target = stage + u'/' + file;
        EXPECT_TRUE(copyForAll(builtStageDir() + u'/' + file, target, readable))
            << file.toStdString();
        for (QString dir = QFileInfo(target).path(); dir != stage; dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, enterable);
    }
    // The child's own temporary files stay in the folder too.
    const QString temporary = folder.filePath(u"tmp"_s);
    EXPECT_TRUE(QDir().mkpath(temporary) &&
                ::chown(QFile::encodeName(temporary).constData(), uid, gid) == 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, QString::fromLocal8Bit(nobody->pw_dir));
    environment.insert(u"TMPDIR"_s, temporary);
    environment.insert(u"PRESSLING_STAGE_DIR"_s, stage);
    EXPECT_TRUE(copySuppressions(environment, folder.path()));
    if (::testing::Test::HasFailure())
        return true;

    QProcess child;
    child.setProgram(program);
    child.setArguments({u"--gtest_filter=%1.%2"_s.arg(QString::fromUtf8(test->test_suite_name()),
                                                      QString::fromUtf8(test->name()))});
    child.setWorkingDirectory(folder.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec: the groups go first, while
    // the child may still change them. Only what is safe after a fork.
    static constexpr char refused[] = "rerunAsNobody: this process may not switch users\n";
    child.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, refused, sizeof refused - 1);
            ::_exit(126);
        }
    });
    child.start();
    const bool ended = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (ended && child.exitCode() == 126 && output.startsWith(QString::fromLatin1(refused))) {
        skipTest("root here may not switch to the user \"nobody\" to run this test as");
        return true;
    }
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains(u"[  PASSED  ] 1 test."_s))
        << "as nobody (" << child.errorString().toStdString() << "):\n"
        << output.toStdString();
    return true;
}
