// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemPrinterCollection.h"
#include "keystore/PdfWriterKey.h"
#include "platform/Printer.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class SystemPrinterCollectionTest : public ::testing::Test
{
protected:
    // Writes a two-line sh script, under the name the collection looks for, into the temporary
    // folder. The owner gets run permission only when `executable` is true, and the second test
    // varies exactly that.
    void placeProgram(bool executable)
    {
        QFile program(folder.filePath(PdfWriterKey::ProgramName));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        auto permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        program.setPermissions(permissions);
    }

    // Must stay declared before `printers`: members are built in declaration order, so the folder
    // exists and has its path when the collection is constructed from it.
    QTemporaryDir folder;
    SystemPrinterCollection printers{folder.path()};
};

TEST_F(SystemPrinterCollectionTest, theVirtualPrinterComesFirstWhenItsProgramIsBesideTheApplication)
{
    placeProgram(true);
    const QStringList names = printers.deviceNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), u"Quillmark PDF Writer"_s);
    // The name must appear exactly once in the list, not only first.
    EXPECT_EQ(names.count(u"Quillmark PDF Writer"_s), 1);

    printers.makeCurrent(0);
    ASSERT_NE(printers.current(), nullptr);
    EXPECT_EQ(printers.current()->deviceName(), u"Quillmark PDF Writer"_s);
    PrintJobDescription letter;
    letter.paperPoints = {612, 792};
    printers.current()->setJob(letter);
    printers.current()->setScaleMode(Printer::ScaleMode::Pixels);
    // Letter is 612 points wide: 612 / 72 = 8.5 inches, and at 300 dots per inch that gives 2550
    // pixels.
    EXPECT_EQ(printers.current()->scaleWidth(), 2550);
}

TEST_F(SystemPrinterCollectionTest, withoutItsProgramTheVirtualPrinterIsNotListed)
{
    EXPECT_FALSE(printers.deviceNames().contains(u"Quillmark PDF Writer"_s));
    // A program that exists but lacks the owner's run permission still keeps the printer off the
    // list, just as no program at all does.
    placeProgram(false);
    EXPECT_FALSE(printers.deviceNames().contains(u"Quillmark PDF Writer"_s));
}

} // namespace
