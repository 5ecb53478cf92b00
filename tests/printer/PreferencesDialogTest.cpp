#include "printer/PreferencesDialog.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/PdfWriterOptions.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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
    return {dialog.findChild<QComboBox *>(u"paper"_s)->currentText(),
            QString::number(dialog.findChild<QSpinBox *>(u"resolution"_s)->value()),
            dialog.findChild<QComboBox *>(u"compression"_s)->currentText(),
            dialog.findChild<QCheckBox *>(u"vectorPages"_s)->isChecked() ? u"on"_s : u"off"_s};
}

void choose(PreferencesDialog &dialog, const QStringList &controls,
            QDialogButtonBox::StandardButton button)
{
    dialog.findChild<QComboBox *>(u"paper"_s)->setCurrentText(controls[0]);
    dialog.findChild<QSpinBox *>(u"resolution"_s)->setValue(controls[1].toInt());
    dialog.findChild<QComboBox *>(u"compression"_s)->setCurrentText(controls[2]);
    dialog.findChild<QCheckBox *>(u"vectorPages"_s)->setChecked(controls[3] == u"on"_s);
    dialog.findChild<QDialogButtonBox *>()->button(button)->click();
}

class PreferencesDialogTest : public ::testing::Test
{
protected:
    std::optional<QString> paperSize() const
    {
        return store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize);
    }

    QTemporaryDir folder;
    IniRegistryStore store{folder.filePath(u"registry"_s)};
};

TEST_F(PreferencesDialogTest, everyOptionRoundTripsThroughTheKeyAndTheDialog)
{
    const struct
    {
        QStringList controls;
        Options options;
        QString paperSize;
    } table[] = {
        {{u"letter"_s, u"300"_s, u"JPEG"_s, u"off"_s}, {}, u"letter"_s},
        {{u"Fit to figure"_s, u"1200"_s, u"Lossless"_s, u"on"_s},
         {Options::Page::Figure, Options::Compression::Lossless, 1200, true},
         u"letter"_s},
        {{u"a3"_s, u"72"_s, u"Lossless"_s, u"off"_s},
         {Options::Page::Paper, Options::Compression::Lossless, 72, false},
         u"a3"_s},
    };
    for (const auto &row : table) {
        PreferencesDialog dialog(store);
        choose(dialog, row.controls, QDialogButtonBox::Ok);
        EXPECT_EQ(Options::read(store), row.options) << row.controls[0].toStdString();
        EXPECT_EQ(paperSize(), row.paperSize);
        EXPECT_EQ(shown(PreferencesDialog(store)), row.controls);
    }

    PreferencesDialog cancelled(store);
    choose(cancelled, {u"a5"_s, u"600"_s, u"JPEG"_s, u"on"_s}, QDialogButtonBox::Cancel);
    EXPECT_EQ(Options::read(store), table[2].options);
    EXPECT_EQ(paperSize(), u"a3"_s);
}

TEST_F(PreferencesDialogTest, okKeepsAPaperThatFollowsTheSystemUnpinned)
{
    PreferencesDialog dialog(store);
    const QStringList controls = shown(dialog);
    EXPECT_EQ(controls[0], PaperSize::nameForPdfWriter(store));
    choose(dialog, controls, QDialogButtonBox::Ok);
    EXPECT_EQ(store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::Page), u"paper"_s);
    EXPECT_FALSE(paperSize());
}

TEST(PdfWriterOptions, missingOrUnknownValuesReadAsTheDefaults)
{
    const Options defaults;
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
        EXPECT_EQ(Options::read(store), defaults);
        store.createKey(PdfWriterKey::KeyPath);
        store.writeValue(PdfWriterKey::KeyPath, row.name, row.value);
        EXPECT_EQ(Options::read(store), row.expected)
            << row.name.toStdString() << "=" << row.value.toStdString();
    }
}

} // namespace
