// SPDX-License-Identifier: GPL-3.0-or-later

#include "printer/PreferencesDialog.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PaperSize.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PdfWriterOptions.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// A failure names each option and its value.
void PrintTo(const PdfWriterOptions &options, std::ostream *out)
{
    *out << "page " << (options.page == PdfWriterOptions::Page::Figure ? "figure" : "paper")
         << ", compression "
         << (options.compression == PdfWriterOptions::Compression::Lossless ? "lossless" : "jpeg")
         << ", resolution " << options.resolution << ", vector pages "
         << (options.vectorPages ? "on" : "off");
}

namespace {

using Options = PdfWriterOptions;

// The dialog's controls as text: paper, resolution, compression, vector pages.
QStringList shown(const PreferencesDialog &dialog)
{
    // Reads the four controls by object name in the order choose indexes them, so a list from here
    // can be fed straight back to choose; the check box becomes "on" or "off" and the spin box its
    // number as text.
    return {dialog.findChild<QComboBox *>(u"paper"_s)->currentText(),
            QString::number(dialog.findChild<QSpinBox *>(u"resolution"_s)->value()),
            dialog.findChild<QComboBox *>(u"compression"_s)->currentText(),
            dialog.findChild<QCheckBox *>(u"vectorPages"_s)->isChecked() ? u"on"_s : u"off"_s};
}

// Sets paper and compression by their visible text, resolution by parsing controls[1] as an
// integer and vector pages from "on", then clicks the button only after every control holds its
// new value.
void choose(PreferencesDialog &dialog, const QStringList &controls,
            QDialogButtonBox::StandardButton button)
{
    dialog.findChild<QComboBox *>(u"paper"_s)->setCurrentText(controls[0]);
    dialog.findChild<QSpinBox *>(u"resolution"_s)->setValue(controls[1].toInt());
    dialog.findChild<QComboBox *>(u"compression"_s)->setCurrentText(controls[2]);
    dialog.findChild<QCheckBox *>(u"vectorPages"_s)->setChecked(controls[3] == u"on"_s);
    // The click on the standard button is what makes the dialog keep (Ok) or drop (Cancel) the
    // edits; the dialog is never shown on screen.
    dialog.findChild<QDialogButtonBox *>()->button(button)->click();
}

class PreferencesDialogTest : public ::testing::Test
{
protected:
    // Empty when the paper-size value is absent from the key, which is how the tests tell a paper
    // left unpinned from one that was chosen.
    std::optional<QString> paperSize() const
    {
        return store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize);
    }

    // The store's file lives in this temporary folder, so each test starts from an empty registry;
    // folder is declared before store so it exists when store is built from its path.
    QTemporaryDir folder;
    IniRegistryStore store{folder.filePath(u"registry"_s)};
};

TEST_F(PreferencesDialogTest, everyOptionRoundTripsThroughTheKeyAndTheDialog)
{
    // Rows run in order against one store, so each starts from what the row before saved. The
    // first row's Options{} are the defaults, yet choosing Letter still writes letter as the
    // paper; the second row picks Fit to figure and letter stays, so choosing the figure page
    // leaves the paper value alone.
    const struct
    {
        QStringList controls;
        Options options;
        QString paperSize;
    } table[] = {
        {{u"Letter, 8.5 x 11 in"_s, u"300"_s, u"JPEG"_s, u"off"_s}, {}, u"letter"_s},
        {{u"Fit to figure"_s, u"1200"_s, u"Lossless"_s, u"on"_s},
         {Options::Page::Figure, Options::Compression::Lossless, 1200, true},
         u"letter"_s},
        {{u"A3, 297 x 420 mm"_s, u"72"_s, u"Lossless"_s, u"off"_s},
         {Options::Page::Paper, Options::Compression::Lossless, 72, false},
         u"a3"_s},
    };
    for (const auto &row : table) {
        // A fresh dialog per row reads the store as the previous row left it.
        PreferencesDialog dialog(store);
        choose(dialog, row.controls, QDialogButtonBox::Ok);
        EXPECT_EQ(Options::read(store), row.options) << row.controls[0].toStdString();
        EXPECT_EQ(paperSize(), row.paperSize);
        // A dialog built after OK must show exactly the chosen controls, so the values read back
        // through the dialog as well as through Options::read.
        EXPECT_EQ(shown(PreferencesDialog(store)), row.controls);
    }

    // Cancel after edits must leave the third row's options and a3 in place.
    PreferencesDialog cancelled(store);
    choose(cancelled, {u"A5, 148 x 210 mm"_s, u"600"_s, u"JPEG"_s, u"on"_s},
           QDialogButtonBox::Cancel);
    EXPECT_EQ(Options::read(store), table[2].options);
    EXPECT_EQ(paperSize(), u"a3"_s);
}

TEST_F(PreferencesDialogTest, okWithoutChangesWritesNothingAndKeepsThePaperUnpinned)
{
    PreferencesDialog dialog(store);
    // The controls as first shown are chosen again unchanged, so OK has nothing new to write.
    const QStringList controls = shown(dialog);
    // With nothing stored, the paper box shows the label of the paper the store derives for the
    // writer.
    EXPECT_EQ(controls[0], PaperSize::label(PaperSize::nameForPdfWriter(store)));
    choose(dialog, controls, QDialogButtonBox::Ok);
    // Neither the page value nor the paper size is written, so the paper keeps following that
    // derived default instead of being pinned to it.
    EXPECT_FALSE(store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::Page));
    EXPECT_FALSE(paperSize());
}

TEST_F(PreferencesDialogTest, okWritesOnlyWhatThatWindowChangedSoNoOtherChangeIsUndone)
{
    // Both windows read the store before the outside write and before either OK.
    PreferencesDialog first(store);
    PreferencesDialog second(store);
    QStringList firstControls = shown(first);
    QStringList secondControls = shown(second);
    // Meanwhile the command line, or a hand, sets lossless images.
    store.createKey(PdfWriterKey::KeyPath);
    // Written after both windows read the store, this lossless value is one neither window knows
    // about.
    store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::Compression, u"lossless"_s);
    firstControls[1] = u"150"_s;
    choose(first, firstControls, QDialogButtonBox::Ok);
    secondControls[0] = u"A3, 297 x 420 mm"_s;
    secondControls[3] = u"on"_s;
    // The second OK comes after the first; had it written every control, its stale 300 and JPEG
    // would replace 150 and lossless.
    choose(second, secondControls, QDialogButtonBox::Ok);

    // Each value comes from a different writer: paper and vector pages from the second window, 150
    // from the first, lossless from outside.
    EXPECT_EQ(Options::read(store),
              (Options{Options::Page::Paper, Options::Compression::Lossless, 150, true}));
    EXPECT_EQ(paperSize(), u"a3"_s);
}

TEST_F(PreferencesDialogTest, whileAConversionRunsTheWindowSaysChangesAreForTheNextOne)
{
    QTemporaryDir runtime;
    // The runtime and cache folders point into a temporary folder for the test's span, so the
    // dialog looks for running conversions only there.
    const ScopedEnvironment environment{
        {{"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
         {"XDG_CACHE_HOME", QFile::encodeName(runtime.filePath(u"cache"_s))}}};
    // A run folder alone does not count as a running conversion; only its held lock does, as the
    // first and last checks show.
    const QString run = runtime.filePath(u"pressling/run-a1B2c3"_s);
    ASSERT_TRUE(QDir().mkpath(run));
    const auto noticeShown = [this] {
        const PreferencesDialog dialog(store);
        // isVisibleTo the dialog tells whether the notice would show once the dialog is shown,
        // since the dialog itself never is.
        return dialog.findChild<QLabel *>(u"runNotice"_s)->isVisibleTo(&dialog);
    };
    EXPECT_FALSE(noticeShown()) << "a run folder without its lock";
    {
        QLockFile lock(run + u"/run.lock"_s);
        // tryLock(0) takes the lock without waiting; the lock is released when this scope ends,
        // which the final check relies on.
        ASSERT_TRUE(lock.tryLock(0));
        EXPECT_TRUE(noticeShown());
    }
    EXPECT_FALSE(noticeShown()) << "the run has ended";
}

TEST_F(PreferencesDialogTest, papersByNameAndSizeAfterFitToFigure)
{
    const PreferencesDialog dialog(store);
    const auto *paper = dialog.findChild<QComboBox *>(u"paper"_s);
    // Fit to figure comes before every paper, as the first item.
    EXPECT_EQ(paper->itemText(0), u"Fit to figure"_s);
    QStringList shownPapers;
    for (int i = 0; i < paper->count(); ++i)
        shownPapers.append(paper->itemText(i));
    for (const QString &label : {u"A4, 210 x 297 mm"_s, u"Letter, 8.5 x 11 in"_s,
                                 u"DL envelope, 110 x 220 mm"_s, u"11 x 17 in"_s})
        EXPECT_TRUE(shownPapers.contains(label)) << label.toStdString();
}

TEST_F(PreferencesDialogTest, vectorPagesDisableResolutionAndCompression)
{
    Options vector;
    vector.vectorPages = true;
    // write returns an empty string when it succeeds.
    ASSERT_EQ(vector.write(store), QString());
    PreferencesDialog dialog(store);
    auto *resolution = dialog.findChild<QSpinBox *>(u"resolution"_s);
    auto *compression = dialog.findChild<QComboBox *>(u"compression"_s);
    EXPECT_FALSE(resolution->isEnabled());
    EXPECT_FALSE(compression->isEnabled());
    // Unchecking must re-enable both controls at once, without reopening the dialog.
    dialog.findChild<QCheckBox *>(u"vectorPages"_s)->setChecked(false);
    EXPECT_TRUE(resolution->isEnabled());
    EXPECT_TRUE(compression->isEnabled());
}

// Contrast as the web's accessibility guidelines measure it.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel in 0..1 is made linear, then weighted by how bright it
    // looks, so pure white gives 1 and black 0.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    // minmax orders the two so argument order does not matter; white against black gives (1 +
    // 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    const auto [dark, light] = std::minmax({luminance(a), luminance(b)});
    return (light + 0.05) / (dark + 0.05);
}

TEST_F(PreferencesDialogTest, theHintReadsWellInALightAndADarkPalette)
{
    PreferencesDialog dialog(store);
    const auto *hint = dialog.findChild<QLabel *>(u"hint"_s);
    // One light and one dark button colour; the palette built from a button colour derives the
    // rest, the window colour included.
    for (const QColor button : {QColor(0xef, 0xef, 0xef), QColor(0x35, 0x35, 0x35)}) {
        dialog.setPalette(QPalette(button));
        // A disabled hint is painted from the Disabled group, so the colour checked is the one
        // actually drawn.
        const QPalette::ColorGroup group =
            hint->isEnabled() ? QPalette::Active : QPalette::Disabled;
        EXPECT_GE(contrast(hint->palette().color(group, hint->foregroundRole()),
                           dialog.palette().color(QPalette::Window)),
                  4.5)
            << button.name().toStdString();
    }
}

TEST_F(PreferencesDialogTest, theWindowMatchesItsMenuEntryAndHasTheIcon)
{
    // The desktop entry's file name comes from the dialog's own constant, so the file and the
    // dialog must agree on it.
    QFile entry(u"%1/%2.desktop"_s.arg(QString::fromUtf8(PRESSLING_RESOURCES_DIR),
                                       QString::fromUtf16(PreferencesDialog::DesktopEntry)));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    PreferencesDialog::identifyApplication();
    // Newlines on both sides make the StartupWMClass line match whole, not as the start of a
    // longer class name.
    EXPECT_TRUE(text.contains(u"\nStartupWMClass="_s + QGuiApplication::applicationName() + u'\n'));
    EXPECT_EQ(QGuiApplication::desktopFileName(),
              QString::fromUtf16(PreferencesDialog::DesktopEntry));
    EXPECT_FALSE(PreferencesDialog(store).windowIcon().isNull());
}

TEST(PdfWriterOptions, missingOrUnknownValuesReadAsTheDefaults)
{
    // Each row gets a fresh folder and store, so no earlier row's value remains.
    const Options defaults;
    // Values match exactly: case matters, resolution must be a bare integer from 72 to 1200 (71,
    // 1201, a leading space or a unit all fall back), and vector pages reads only "1" as on; any
    // rejected value gives all the defaults, whose resolution is the 300 of the last row.
    const struct
    {
        QString name;
        QString value;
        Options expected;
    } table[] = {
        {PdfWriterKey::Page, u"Figure"_s, defaults},
        {PdfWriterKey::Page, u"figure"_s, {Options::Page::Figure}},
        {PdfWriterKey::Compression, u"png"_s, defaults},
        {PdfWriterKey::Compression, u"lossless"_s, {{}, Options::Compression::Lossless}},
        {PdfWriterKey::Resolution, u"71"_s, defaults},
        {PdfWriterKey::Resolution, u"1201"_s, defaults},
        {PdfWriterKey::Resolution, u" 600"_s, defaults},
        {PdfWriterKey::Resolution, u"600dpi"_s, defaults},
        {PdfWriterKey::Resolution, u"1200"_s, {{}, {}, 1200}},
        {PdfWriterKey::VectorPages, u"yes"_s, defaults},
        {PdfWriterKey::VectorPages, u"1"_s, {{}, {}, 300, true}},
    };
    for (const auto &row : table) {
        QTemporaryDir folder;
        IniRegistryStore store(folder.path());
        // Before any write the key is absent, and reading still gives the defaults.
        EXPECT_EQ(Options::read(store), defaults);
        store.createKey(PdfWriterKey::KeyPath);
        store.writeValue(PdfWriterKey::KeyPath, row.name, row.value);
        EXPECT_EQ(Options::read(store), row.expected)
            << row.name.toStdString() << "=" << row.value.toStdString();
    }
}

} // namespace
