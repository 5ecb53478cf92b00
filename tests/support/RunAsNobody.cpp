#include "support/RunAsNobody.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <QCoreApplication>
#include <QProcess>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool rerunAsNobody()
{
    if (::geteuid() != 0)
        return false;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "there is no user \"nobody\" to run this test as";
        return true;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({u"--gtest_filter=%1.%2"_s.arg(QString::fromUtf8(test->test_suite_name()),
                                                      QString::fromUtf8(test->name()))});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, QString::fromLocal8Bit(nobody->pw_dir));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec: the groups go first, while
    // the child may still change them.
    child.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
    });
    child.start();
    const bool ended = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains(u"[  PASSED  ] 1 test."_s))
        << "as nobody:\n"
        << output.toStdString();
    return true;
}
