// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/IniRegistryStore.h"
#include "platform/RegistryKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Backslashes separate the parts of the key name, and fileOf turns each part into one step of a
// path.
const QString Key = u"Software\\Quillmark PDF Writer"_s;

class RegistryStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString root = folder.filePath(u"registry"_s);
    // Built on root, which is declared after folder, so the store always sits inside the fresh
    // temporary folder.
    IniRegistryStore store{root};
};

TEST_F(RegistryStoreTest, aKeyIsOneIniFileUnderTheStoreFolder)
{
    // Each part before the last becomes a folder under root, and the last part, space included,
    // becomes the file name with ".ini" added.
    EXPECT_EQ(store.fileOf(Key), root + u"/Software/Quillmark PDF Writer.ini"_s);

    // openOrCreate creates the file when it is missing and reports this through created().
    RegistryKey key = RegistryKey::openOrCreate(store, Key);
    ASSERT_TRUE(key.isOpen()) << key.failure().toStdString();
    EXPECT_TRUE(key.created());
    EXPECT_TRUE(QFile::exists(store.fileOf(Key)));
    EXPECT_TRUE(key.close());

    // Opening a key whose file already exists reports created() as false.
    const RegistryKey again = RegistryKey::openOrCreate(store, Key);
    ASSERT_TRUE(again.isOpen());
    EXPECT_FALSE(again.created());
    // The key closed before stays closed.
    EXPECT_TRUE(key.setText(u"OutputFile"_s, u"/out/a.pdf"_s).has_value());
}

TEST_F(RegistryStoreTest, aClosedKeyWritesNothing)
{
    RegistryKey key = RegistryKey::openOrCreate(store, Key);
    // setText gives nullopt on success and an error text otherwise.
    ASSERT_EQ(key.setText(u"OutputFile"_s, u"/out/a.pdf"_s), std::nullopt);
    ASSERT_TRUE(key.close());

    // After close, setText gives an error, a second close gives false, and the store keeps the
    // value written before.
    EXPECT_TRUE(key.setText(u"OutputFile"_s, u"/out/b.pdf"_s).has_value());
    EXPECT_FALSE(key.close());
    EXPECT_EQ(store.readValue(Key, u"OutputFile"_s), u"/out/a.pdf"_s);
}

TEST_F(RegistryStoreTest, valuesComeBackWholeForAnotherReader)
{
    const QString values[] = {
        u"/out/chart.pdf"_s,
        u"/out/Übersicht – 図表.pdf"_s,
        u"/out/a, b; c # d.pdf"_s,
        u"@Variant(x)"_s,
        u"  padded  "_s,
        u"\"quoted\" and \\back\\slashed"_s,
        u"two\nlines\r"_s,
        QString(600, u'x'),
        QString(),
    };
    // createKey returns an empty text on success and the reason otherwise.
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    for (const QString &value : values) {
        ASSERT_TRUE(store.writeValue(Key, u"OutputFile"_s, value).isEmpty());
        // A second store stands for the printer program reading the file.
        const IniRegistryStore reader(root);
        EXPECT_EQ(reader.readValue(Key, u"OutputFile"_s), value) << value.toStdString();
    }
}

TEST_F(RegistryStoreTest, nonAsciiTextIsStoredAsUtf8)
{
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    const QString path = u"/out/Übersicht – 図表.pdf"_s;
    ASSERT_TRUE(store.writeValue(Key, u"OutputFile"_s, path).isEmpty());
    QFile file(store.fileOf(Key));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes contain the path's UTF-8 encoding, not an escaped form of it.
    EXPECT_TRUE(file.readAll().contains(path.toUtf8()));
}

TEST_F(RegistryStoreTest, writingLeavesOnlyTheKeyFileBehind)
{
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.writeValue(Key, u"OutputFile"_s, QString::number(i)).isEmpty());
    // Three writes leave no temporary or backup file next to the key file, including hidden ones.
    EXPECT_EQ(QDir(root + u"/Software"_s).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Quillmark PDF Writer.ini"_s});
}

TEST_F(RegistryStoreTest, aValueTheFileHoldsAlreadyIsNotWrittenAgain)
{
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    ASSERT_TRUE(store.writeValue(Key, u"BypassSaveAs"_s, u"1"_s).isEmpty());
    const QString file = root + u"/Software/Quillmark PDF Writer.ini"_s;
    // A write replaces the file: a new inode.
    const auto inodeOf = [&file] {
        struct stat status = {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const auto inode = inodeOf();
    // Writing the value the file already holds keeps the same inode.
    ASSERT_TRUE(store.writeValue(Key, u"BypassSaveAs"_s, u"1"_s).isEmpty());
    EXPECT_EQ(inodeOf(), inode);
    // A different value gives a new inode, and the new value reads back.
    ASSERT_TRUE(store.writeValue(Key, u"BypassSaveAs"_s, u"0"_s).isEmpty());
    EXPECT_NE(inodeOf(), inode);
    EXPECT_EQ(store.readValue(Key, u"BypassSaveAs"_s), u"0"_s);
}

TEST_F(RegistryStoreTest, missingKeysAndValuesReadAsNothing)
{
    // Before createKey there is no value, and after it a value that was never set still reads as
    // nothing.
    EXPECT_FALSE(store.readValue(Key, u"OutputFile"_s));
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    EXPECT_FALSE(store.readValue(Key, u"OutputFile"_s));
    // writeValue does not create a key: writing to a missing key gives an error text.
    EXPECT_FALSE(store.writeValue(u"Software\\Missing"_s, u"OutputFile"_s, u"x"_s).isEmpty());
}

TEST_F(RegistryStoreTest, namesThatAreNoPathAreRefused)
{
    // A ".." step, an empty step from a doubled backslash, a forward slash and an empty name: none
    // of them maps to a file, and createKey refuses each with a reason.
    for (const QString &name : {u"Software\\..\\x"_s, u"Software\\\\x"_s, u"Soft/ware"_s, u""_s}) {
        EXPECT_TRUE(store.fileOf(name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(store.createKey(name).isEmpty()) << name.toStdString();
    }
}

TEST_F(RegistryStoreTest, aStoreThatCannotBeWrittenOpensNoKeyAndSaysWhy)
{
    // A folder below a plain file cannot be made, even with every right.
    QFile plain(folder.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The store's root would lie below a plain file, so no key file can be created there.
    IniRegistryStore blocked(plain.fileName() + u"/registry"_s);

    RegistryKey key = RegistryKey::openOrCreate(blocked, Key);
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(key.created());
    EXPECT_FALSE(key.failure().isEmpty());
    // A key that never opened refuses writes with an error, just as a closed key does.
    EXPECT_TRUE(key.setText(u"OutputFile"_s, u"/out/a.pdf"_s).has_value());
}

TEST_F(RegistryStoreTest, aKeyFileThatCannotBeParsedReadsEmptyAndIsRewrittenWhole)
{
    static constexpr char binary[] = "\xff\xfe\x00garbage=\x01\n[x";
    // Two texts with unclosed section headers and one binary blob, each to be read as a damaged
    // key file.
    const QByteArray damaged[] = {
        "[broken\nOutputFile=/old.pdf\n", "OutputFile=/old.pdf\n[General\n",
        QByteArray(binary, sizeof binary - 1), // the NUL inside counts, the last does not
    };
    // Overwrites the key file with the given bytes, dropping what was there before, and reports
    // true only if all of them were written.
    const auto damage = [this](const QByteArray &contents) {
        QFile file(store.fileOf(Key));
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    ASSERT_TRUE(store.createKey(Key).isEmpty());
    for (const QByteArray &contents : damaged) {
        ASSERT_TRUE(damage(contents));
        // Writing over the damaged file succeeds, and a fresh reader finds only the new value: the
        // old OutputFile line is gone, so the file was rewritten whole and not patched.
        const QString why = store.writeValue(Key, u"BypassSaveAs"_s, u"1"_s);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        const IniRegistryStore reader(root);
        EXPECT_EQ(reader.readValue(Key, u"BypassSaveAs"_s), u"1"_s) << contents.toStdString();
        EXPECT_FALSE(reader.readValue(Key, u"OutputFile"_s)) << contents.toStdString();

        // The file is damaged again, and reads from both the writing store and the earlier reader
        // must find no value.
        ASSERT_TRUE(damage(contents));
        EXPECT_FALSE(store.readValue(Key, u"OutputFile"_s)) << contents.toStdString();
        // A second reader of the same file, as Qt hands it its first parse.
        EXPECT_FALSE(reader.readValue(Key, u"OutputFile"_s)) << contents.toStdString();
    }
}

TEST(RegistryStoreRoot, aPrivateFolderNamedInTheEnvironmentComesFirst)
{
    // Both variables are saved for restoring at the end, and only EXPECT checks come in between,
    // so the restore lines always run.
    const QByteArray savedPrivate = qgetenv(IniRegistryStore::RootVariable);
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    qputenv(IniRegistryStore::RootVariable, "/run/private keys");
    EXPECT_EQ(IniRegistryStore::defaultRoot(), u"/run/private keys"_s);
    // A private root set to the empty text counts as not set, so XDG_CONFIG_HOME is used.
    qputenv(IniRegistryStore::RootVariable, "");
    EXPECT_EQ(IniRegistryStore::defaultRoot(), u"/somewhere/config/quillmark-registry"_s);
    qputenv(IniRegistryStore::RootVariable, savedPrivate);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(RegistryStoreRoot, followsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(IniRegistryStore::defaultRoot(), u"/somewhere/config/quillmark-registry"_s);
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to .config under the home
    // folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(IniRegistryStore::defaultRoot(), QDir::homePath() + u"/.config/quillmark-registry"_s);
    qunsetenv("XDG_CONFIG_HOME");
    // With the variable unset the result is the same fallback.
    EXPECT_EQ(IniRegistryStore::defaultRoot(), QDir::homePath() + u"/.config/quillmark-registry"_s);
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
