// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ApplySkin.h"
#include "app/SkinFramework.h"
#include "platform/RuntimeError.h"
#include "support/AppHarness.h"
#include "support/RunAsNobody.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The application palette's button colour, which the recoloured controls are expected to take.
QColor buttonFace()
{
    return QGuiApplication::palette().color(QPalette::Button);
}

// Reads a role from the widget's own palette; without a role given it reads the window background.
QColor background(QWidget *widget, QPalette::ColorRole role = QPalette::Window)
{
    return widget->palette().color(role);
}

class SkinTest : public ::testing::Test
{
protected:
    // The application style sheet outlives each fixture, so it is cleared here after the window is
    // destroyed, or a skin would carry over into the next test.
    ~SkinTest() override
    {
        app.window.reset();
        qApp->setStyleSheet(QString());
    }

    QString shippedSkin() const
    {
        const QString path = builtStageDir() + u"/x/o.cjs"_s;
        // Names the path when the shipped skin is missing, since the comparisons against its text
        // would otherwise fail without saying why.
        EXPECT_TRUE(QFileInfo(path).isReadable()) << path.toStdString();
        return QString::fromUtf8(readFile(path));
    }

    // The window keeps the white look it was built with.
    void expectPlain()
    {
        EXPECT_EQ(background(app.window.get()), QColor(Qt::white));
        EXPECT_EQ(background(app.control<QGroupBox>("outputFolderBox")), QColor(Qt::white));
        EXPECT_TRUE(app.window->styleSheet().isEmpty());
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }

    AppHarness app;
};

TEST_F(SkinTest, theButtonFaceDiffersFromWhiteHere)
{
    // Without this the colour checks below could not tell the looks apart.
    EXPECT_NE(buttonFace(), QColor(Qt::white));
}

TEST_F(SkinTest, withoutASkinFileNothingIsDoneAndTheSkinIsNeverTouched)
{
    // Set before start, so the value still being 6 afterwards shows that start left the skin alone
    // when no file exists.
    app.build().skinFramework().setApplyOptions(6);
    app.start();
    expectPlain();
    EXPECT_FALSE(app.window->skinFramework().isLoaded());
    EXPECT_EQ(app.window->skinFramework().applyOptions(), 6);
    EXPECT_FALSE(app.window->skinFramework().applyToNewWindows());
    EXPECT_FALSE(app.window->skinFramework().rejectFaultySkin());
}

TEST_F(SkinTest, aFolderInTheSkinFilesPlaceCountsAsAbsent)
{
    // A folder stands where the skin file would be.
    app.folder.makeFolder(u"x/o.cjs"_s);
    app.start();
    EXPECT_FALSE(app.window->skinFramework().isLoaded());
    EXPECT_EQ(background(app.window.get()), QColor(Qt::white));
}

TEST_F(SkinTest, theShippedSkinDressesTheWindow)
{
    app.folder.addShipped(u"x/o.cjs"_s);
    app.start();
    const SkinFramework &skin = app.window->skinFramework();
    EXPECT_TRUE(skin.isLoaded());
    // The same text is set on both the window and the application, so windows made later take it
    // too.
    EXPECT_EQ(app.window->styleSheet(), shippedSkin());
    EXPECT_EQ(qApp->styleSheet(), shippedSkin());
    // Loading the shipped skin turns on both flags, which stayed false when no file was found.
    EXPECT_TRUE(skin.applyToNewWindows());
    EXPECT_TRUE(skin.rejectFaultySkin());
    EXPECT_EQ(SkinFramework::parseProblem(shippedSkin()), u""_s);
}

TEST_F(SkinTest, underTheSkinTheBoxesOfTheWindowKeepADarkPalette)
{
    app.folder.addShipped(u"x/o.cjs"_s);
    app.start();
    // The dark palette is set after the skin is applied, to see which controls follow the
    // application palette from then on.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
    // A box belongs to the window, as the closing box does.
    QMessageBox box(QMessageBox::Information, u"Pressling"_s, u"Done."_s, QMessageBox::Ok,
                    app.window.get());
    QAbstractButton *action = box.addButton(u"Open Output Folder"_s, QMessageBox::ActionRole);
    box.show();
    // Read while the box is shown, before the light palette comes back.
    const QColor face = action->palette().color(QPalette::Button);
    const QColor windowButton =
        app.control<QPushButton>("addFilesButton")->palette().color(QPalette::Button);
    box.close();
    QApplication::setPalette(light);
    EXPECT_EQ(face, dark.color(QPalette::Button));
    // The window's own button keeps the white it was given instead of following the new palette.
    EXPECT_EQ(windowButton, QColor(Qt::white));
}

TEST_F(SkinTest, theSkinKeepsTheFontsOfTheWindowAndItsControls)
{
    // A harness without any skin gives the fonts to compare against.
    AppHarness plain;
    plain.start();
    app.folder.addShipped(u"x/o.cjs"_s);
    app.start();
    // The header is a child of the tree view, so its font is checked on its own.
    const auto header = [](AppHarness &harness) {
        return harness.control<QTreeView>("inputListView")->header();
    };
    EXPECT_EQ(header(app)->font(), header(plain)->font());
    for (const char *name :
         {"outputFolderBox", "outputFolderEdit", "inputListView", "addFilesButton", "browseButton"})
        EXPECT_EQ(app.control<QWidget>(name)->font(), plain.control<QWidget>(name)->font()) << name;
}

// Each row expects after to be before with bit zero set: 6 (binary 110) becomes 7, -2 becomes -1,
// and 0x7ffffffe becomes 0x7fffffff, with no other bit changed.
TEST_F(SkinTest, theOptionMaskKeepsItsBitsAndGainsBitZero)
{
    const struct
    {
        qint32 before;
        qint32 after;
    } table[] = {{0, 1}, {1, 1}, {6, 7}, {-2, -1}, {0x7ffffffe, 0x7fffffff}};
    for (const auto &row : table) {
        // A fresh harness per row, because the options have to be set between build and start.
        AppHarness harness;
        harness.folder.addShipped(u"x/o.cjs"_s);
        harness.build().skinFramework().setApplyOptions(row.before);
        harness.start();
        EXPECT_EQ(harness.window->skinFramework().applyOptions(), row.after) << row.before;
    }
}

TEST_F(SkinTest, framesLabelsCheckBoxesAndOptionButtonsTakeTheButtonFaceOthersKeepTheirs)
{
    // A skin that styles none of these controls, so what shows is the
    // recolouring alone.
    app.folder.write(u"x/o.cjs"_s, "QToolTip { color: black; }");
    // Built without starting, so the extra controls below exist before the skin is applied.
    MainWindow &window = app.build();
    auto *label = new QLabel(u"label"_s, &window);
    auto *check = new QCheckBox(u"check"_s, &window);
    auto *option = new QRadioButton(u"option"_s, &window);
    auto *list = app.control<QTreeView>("inputListView");
    auto *text = app.control<QLineEdit>("outputFolderEdit");
    // The base colours are taken before start, to show afterwards that the skin left them alone.
    const QColor listBase = background(list, QPalette::Base);
    const QColor textBase = background(text, QPalette::Base);
    app.start();

    // The window, the group box and the added label, check box and option button all take the
    // button face.
    for (QWidget *recoloured : {static_cast<QWidget *>(&window),
                                static_cast<QWidget *>(app.control<QGroupBox>("outputFolderBox")),
                                static_cast<QWidget *>(label), static_cast<QWidget *>(check),
                                static_cast<QWidget *>(option)})
        EXPECT_EQ(background(recoloured), buttonFace()) << recoloured->objectName().toStdString();
    // Push buttons and the progress bar keep white, and the list and text box keep the base
    // colours taken earlier.
    for (const char *name : {"addFilesButton", "startButton", "addFolderButton", "browseButton",
                             "clearButton", "samplesButton"})
        EXPECT_EQ(background(app.control<QPushButton>(name), QPalette::Button), QColor(Qt::white))
            << name;
    EXPECT_EQ(background(app.control<QProgressBar>("progressBar")), QColor(Qt::white));
    EXPECT_EQ(background(list, QPalette::Base), listBase);
    EXPECT_EQ(background(text, QPalette::Base), textBase);
}

TEST_F(SkinTest, aSkinThatCannotBeReadOrAppliedLeavesTheWholePlainLook)
{
    // The second entry gives its length, 14, because its bytes include a zero that would end a
    // plain C string early.
    const QByteArray unusable[] = {
        QByteArray("QPushButton { color: red; "),           // Qt cannot parse it
        QByteArray("\xff\xfe\x00\x01 binary \xc3\x28", 14), // not text
    };
    for (const QByteArray &content : unusable) {
        // A fresh harness per content, so a skin applied by one row cannot hide a failure in the
        // next.
        AppHarness harness;
        harness.folder.write(u"x/o.cjs"_s, content);
        harness.start();
        EXPECT_EQ(background(harness.window.get()), QColor(Qt::white));
        EXPECT_EQ(background(harness.control<QGroupBox>("outputFolderBox")), QColor(Qt::white));
        EXPECT_TRUE(harness.window->styleSheet().isEmpty());
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }
}

TEST_F(SkinTest, aSkinFileWithoutReadPermissionLeavesThePlainLook)
{
    // When rerunAsNobody returns true, the test ends here without any checks of its own.
    if (rerunAsNobody({u"x/o.cjs"_s}))
        return;
    app.folder.addShipped(u"x/o.cjs"_s);
    // Only the owner's write bit is left, so the file exists but cannot be read.
    QFile::setPermissions(app.folder.filePath(u"x/o.cjs"_s), QFile::WriteOwner);
    app.start();
    expectPlain();
}

TEST(SkinFramework, refusesToApplyWhatItCouldNotLoad)
{
    SkinFramework skin;
    QWidget window;
    // Applying before any skin has loaded throws instead of leaving the window half dressed.
    EXPECT_THROW(skin.applyTo(window), RuntimeError);
    // A load that fails throws and leaves the framework unloaded and the window's style sheet
    // empty.
    EXPECT_THROW(skin.loadSkin(u"/no/such/skin.cjs"_s, u""_s), RuntimeError);
    EXPECT_FALSE(skin.isLoaded());
    EXPECT_TRUE(window.styleSheet().isEmpty());
}

} // namespace
