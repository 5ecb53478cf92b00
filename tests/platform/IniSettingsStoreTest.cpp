// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/IniSettingsStore.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class IniSettingsStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    // Declared after folder so the folder exists before the store is built on it, which gives
    // every test its own empty store.
    IniSettingsStore store{folder.path()};
};

TEST_F(IniSettingsStoreTest, textsComeBackExactlyAsWritten)
{
    // Texts that an INI file could read back differently: commas, quotes, a leading "@",
    // backslashes, non-ASCII letters, outer spaces, comment and section characters, line breaks, a
    // tab and the empty text.
    const QString texts[] = {
        u"/home/ann/Desktop/"_s,
        u"a,b"_s,
        u"\"quoted\", with comma"_s,
        u"@Variant(broken)"_s,
        u"@"_s,
        u"C:\\Users\\Ann\\"_s,
        u"/data/Ĳsselmeer/Größe/日本/"_s,
        u"  spaces around  "_s,
        u"a;b=c#d[e]"_s,
        u"line\nbreak\r"_s,
        u"tab\there"_s,
        u""_s,
    };
    // Every write goes to the same address, so each read checks only the most recent value.
    for (const QString &text : texts) {
        ASSERT_TRUE(store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, text));
        EXPECT_EQ(
            store.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"default"_s),
            text)
            << text.toStdString();
    }
}

TEST_F(IniSettingsStoreTest, nothingStoredGivesTheDefaultAndCreatesNothing)
{
    EXPECT_EQ(store.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/d/"_s),
              u"/d/"_s);
    // fileFor names the file the store would use for this first part of the address, and a read
    // alone must not create it.
    EXPECT_FALSE(QFile::exists(store.fileFor(u"Quillmark"_s)));
}

TEST_F(IniSettingsStoreTest, anEmptyStoredTextIsAValueNotTheDefault)
{
    // A null QString is written, and the read gives "" instead of "/d/", so the store tells a
    // stored empty value apart from a missing one.
    store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, QString());
    EXPECT_EQ(store.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/d/"_s),
              u""_s);
}

TEST_F(IniSettingsStoreTest, theThreePartsOfTheAddressAreKeptApart)
{
    store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/out/"_s);
    // Each read changes exactly one of the three parts, and a change to any one of them finds
    // nothing.
    EXPECT_EQ(store.ReadSetting(u"Quillmark"_s, u"Other"_s, u"Output Folder"_s, u"none"_s),
              u"none"_s);
    EXPECT_EQ(store.ReadSetting(u"Other"_s, u"Pressling"_s, u"Output Folder"_s, u"none"_s),
              u"none"_s);
    EXPECT_EQ(store.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output"_s, u"none"_s), u"none"_s);
}

TEST_F(IniSettingsStoreTest, aLaterWriteReplacesTheValueAndSurvivesANewStore)
{
    store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/first/"_s);
    store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/second/"_s);
    // A second store on the same folder has to read the file, which proves the value was saved to
    // disk and not only held in memory.
    const IniSettingsStore nextRun(folder.path());
    EXPECT_EQ(nextRun.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u""_s),
              u"/second/"_s);
}

TEST_F(IniSettingsStoreTest, aStoreThatCannotBeWrittenSaysSo)
{
    // A folder beneath a plain file cannot be made, whoever runs the test.
    QFile blocker(folder.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // This store's folder would lie beneath a plain file, so it cannot be created.
    IniSettingsStore unwritable(folder.filePath(u"file/config"_s));
    EXPECT_FALSE(
        unwritable.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/out/"_s));
    // After the failed write a read still gives the default, so nothing half-written is picked up.
    EXPECT_EQ(unwritable.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/d/"_s),
              u"/d/"_s);
}

TEST_F(IniSettingsStoreTest, aPipeAtTheFilesNameIsNeitherReadNorWritten)
{
    const QByteArray pipe = QFile::encodeName(store.fileFor(u"Quillmark"_s));
    // A FIFO stands where the settings file would be; opening it for reading blocks until some
    // writer opens it.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // The read runs on its own thread so that a blocking open shows up as a timeout and does not
    // hang the test run.
    auto reading = std::async(std::launch::async, [this] {
        return store.ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"default"_s);
    });
    // If the read is stuck, a nonblocking open and close of the write end releases it; without
    // that, get() and the future's destructor would wait forever.
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits for a writer to the pipe";
        ::close(::open(pipe.constData(), O_WRONLY | O_NONBLOCK)); // lets it end
    }
    EXPECT_EQ(reading.get(), u"default"_s);
    // The write must fail and not replace the pipe, and the next check confirms the path is still
    // not a regular file.
    EXPECT_FALSE(store.WriteSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s, u"/x/"_s));
    EXPECT_FALSE(QFileInfo(store.fileFor(u"Quillmark"_s)).isFile());
}

} // namespace
