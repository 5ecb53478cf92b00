// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CursorFile.h"
#include "support/TestAppFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QBitmap>
#include <QFileInfo>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

QByteArray shippedCursor()
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
    // return void. If the staged cursor is unreadable, the failure still names its path and the
    // bytes read come back empty.
    const QString path = builtStageDir() + u"/HAND-M.CUR"_s;
    EXPECT_TRUE(QFileInfo(path).isReadable()) << path.toStdString();
    return readFile(path);
}

TEST(CursorFile, theShippedHandPointsWithItsHotSpotAtTheFingertip)
{
    TestAppFolder folder;
    folder.addShipped(u"HAND-M.CUR"_s);
    const auto cursor = LoadCursorFile(folder.filePath(u"HAND-M.CUR"_s));
    ASSERT_TRUE(cursor.has_value());
    const QImage image = cursor->pixmap().toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    const QPoint hot = cursor->hotSpot();
    // The hot spot is on the outline at the top of the finger: drawn, with
    // nothing drawn above it.
    EXPECT_EQ(qAlpha(image.pixel(hot)), 255);
    // The hot spot itself must be opaque and every pixel above it in its column transparent, so it
    // sits on the finger's top edge; fewer than four rows may lie above it.
    for (int y = 0; y < hot.y(); ++y)
        EXPECT_EQ(qAlpha(image.pixel(hot.x(), y)), 0) << y;
    EXPECT_LT(hot.y(), 4);
}

TEST(CursorFile, theHotSpotComesFromTheFile)
{
    QByteArray bytes = shippedCursor();
    // The writes below reach bytes 10 to 13, and this check keeps them inside the file.
    ASSERT_GT(bytes.size(), 22);
    // The loader reads bytes 10 to 13 as two little-endian 16-bit values, x then y: the pairs 5, 0
    // and 7, 0 must come back as the hot spot (5, 7).
    bytes[10] = 5;
    bytes[11] = 0;
    bytes[12] = 7;
    bytes[13] = 0;
    TestAppFolder folder;
    folder.write(u"moved.cur"_s, bytes);
    const auto cursor = LoadCursorFile(folder.filePath(u"moved.cur"_s));
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->hotSpot(), QPoint(5, 7));
}

TEST(CursorFile, filesThatAreNoCursorGiveNothing)
{
    QByteArray icon = shippedCursor();
    icon[2] = 1; // an icon, not a cursor
    QByteArray outside = shippedCursor();
    // 40 is beyond the 32-pixel width the first test finds in the shipped cursor.
    outside[10] = 40; // hot spot beyond the image
    TestAppFolder folder;
    folder.write(u"empty.cur"_s, {});
    folder.write(u"text.cur"_s, "this is not a cursor, only text that says so");
    folder.write(u"icon.cur"_s, icon);
    folder.write(u"outside.cur"_s, outside);
    folder.write(u"cut.cur"_s, shippedCursor().left(60));
    folder.makeFolder(u"folder.cur"_s);
    // Each must give nothing: no bytes, plain text, the icon type, the outside hot spot, only the
    // first 60 bytes, a folder under a cursor's name, and a name never written.
    for (const QString &name : {u"empty.cur"_s, u"text.cur"_s, u"icon.cur"_s, u"outside.cur"_s,
                                u"cut.cur"_s, u"folder.cur"_s, u"missing.cur"_s})
        EXPECT_FALSE(LoadCursorFile(folder.filePath(name)).has_value()) << name.toStdString();
}

} // namespace
