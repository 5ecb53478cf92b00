// SPDX-License-Identifier: GPL-3.0-or-later

#include "printer/PublishFile.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// While set, every fsync() of this program fails, as on a disk that cannot
// keep what was written.
bool fsyncFails = false;

} // namespace

// Takes the C library's place for the whole test program, the printer's code
// linked into it included: data that never reached the disk shows only here.
extern "C" int fsync(int fd)
{
    if (fsyncFails) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

QString writeNew(int fd)
{
    return ::write(fd, "new", 3) == 3 ? QString() : u"short write"_s;
}

TEST(PublishFile, aFileNotSyncedToTheDiskNeverTakesTheEarlierOnesPlace)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"chart.pdf"_s);
    ASSERT_TRUE(writeFile(path, "an earlier PDF"));

    fsyncFails = true;
    const QString why = publishFile(path, writeNew);
    fsyncFails = false;
    EXPECT_TRUE(why.contains(u"Input/output error"_s)) << why.toStdString();
    EXPECT_EQ(readFile(path), "an earlier PDF");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"chart.pdf"_s});

    EXPECT_EQ(publishFile(path, writeNew), QString());
    EXPECT_EQ(readFile(path), "new");
}

} // namespace
