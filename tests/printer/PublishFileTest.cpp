// SPDX-License-Identifier: GPL-3.0-or-later

#include "printer/PublishFile.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
// While set, /proc cannot be reached, so no file can be written without a
// name, as on a file system without O_TMPFILE.
bool noNamelessFiles = false;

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

extern "C" int access(const char *path, int mode)
{
    if (noNamelessFiles && std::strcmp(path, "/proc/self/fd") == 0) {
        errno = ENOENT;
        return -1;
    }
    return ::faccessat(AT_FDCWD, path, mode, 0);
}

namespace {

QString writeNew(int fd)
{
    return ::write(fd, "new", 3) == 3 ? QString() : u"short write"_s;
}

TEST(PublishFile, aFileNotSyncedToTheDiskNeverTakesTheEarlierOnesPlace)
{
    // With a nameless file and with a hidden named one, where there are none.
    for (const bool named : {false, true}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"chart.pdf"_s);
        ASSERT_TRUE(writeFile(path, "an earlier PDF"));
        const auto entries = [&folder] {
            return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        };
        QStringList whileWriting;
        const auto write = [&](int fd) {
            whileWriting = entries();
            return writeNew(fd);
        };

        noNamelessFiles = named;
        fsyncFails = true;
        const QString why = publishFile(path, write);
        fsyncFails = false;
        EXPECT_TRUE(why.contains(u"Input/output error"_s)) << why.toStdString();
        EXPECT_EQ(readFile(path), "an earlier PDF");
        EXPECT_EQ(entries(), QStringList{u"chart.pdf"_s});

        EXPECT_EQ(publishFile(path, write), QString());
        noNamelessFiles = false;
        EXPECT_EQ(readFile(path), "new");
        EXPECT_EQ(entries(), QStringList{u"chart.pdf"_s});
        EXPECT_EQ(whileWriting.size(), named ? 2 : 1) << whileWriting.join(u' ').toStdString();
        if (named) {
            EXPECT_TRUE(whileWriting.constFirst().startsWith(u".quillmark-pdf-writer."_s));
        }
    }
}

} // namespace
