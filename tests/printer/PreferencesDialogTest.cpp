#include "printer/PreferencesDialog.h"
#include "platform/IniRegistryStore.h"
#include "platform/PaperSize.h"
#include "platform/PdfWriterKey.h"
#include "platform/PdfWriterOptions.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

using Options = PdfWriterOptions;

class PreferencesDialogTest : public ::testing::Test
{
protected:
    PreferencesDialogTest() { store.createKey(PdfWriterKey::KeyPath); }

    void write(const QString &name, const QString &value)
    {
        ASSERT_TRUE(store.writeValue(PdfWriterKey::KeyPath, name, value).isEmpty());
    }

    std::optional<QString> read(const QString &name) const
    {
        return store.readValue(PdfWriterKey::KeyPath, name);
    }

    QTemporaryDir folder;
    IniRegistryStore store{folder.filePath(u"registry"_s)};
};

// What the dialog's controls show.
struct Shown
{
    QString paper;
    int resolution;
    QString compression;
    bool vectorPages;

    explicit Shown(const PreferencesDialog &dialog)
        : paper(dialog.findChild<QComboBox *>(u"paper"_s)->currentText()),
          resolution(dialog.findChild<QSpinBox *>(u"resolution"_s)->value()),
          compression(dialog.findChild<QComboBox *>(u"compression"_s)->currentText()),
          vectorPages(dialog.findChild<QCheckBox *>(u"vectorPages"_s)->isChecked())
    {}
    Shown(QString paper, int resolution, QString compression, bool vectorPages)
        : paper(std::move(paper)), resolution(resolution), compression(std::move(compression)),
          vectorPages(vectorPages)
    {}

    void setInto(PreferencesDialog &dialog) const
    {
        dialog.findChild<QComboBox *>(u"paper"_s)->setCurrentText(paper);
        dialog.findChild<QSpinBox *>(u"resolution"_s)->setValue(resolution);
        dialog.findChild<QComboBox *>(u"compression"_s)->setCurrentText(compression);
        dialog.findChild<QCheckBox *>(u"vectorPages"_s)->setChecked(vectorPages);
    }

    bool operator==(const Shown &) const = default;
};

void click(PreferencesDialog &dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox *>()->button(which)->click();
}

TEST_F(PreferencesDialogTest, everyOptionRoundTripsThroughTheKeyAndTheDialog)
{
    const struct
    {
        Shown shown;
        Options options;
        QString paperSize;
    } table[] = {
        {{u"letter"_s, 300, u"JPEG"_s, false},
         {Options::Page::Paper, Options::Compression::Jpeg, 300, false},
         u"letter"_s},
        {{u"Fit to figure"_s, 1200, u"Lossless"_s, true},
         {Options::Page::Figure, Options::Compression::Lossless, 1200, true},
         u"letter"_s},
        {{u"a3"_s, 72, u"Lossless"_s, false},
         {Options::Page::Paper, Options::Compression::Lossless, 72, false},
         u"a3"_s},
    };
    for (const auto &row : table) {
        PreferencesDialog choose(store);
        row.shown.setInto(choose);
        click(choose, QDialogButtonBox::Ok);
        EXPECT_EQ(choose.result(), QDialog::Accepted);
        EXPECT_TRUE(Options::read(store) == row.options) << row.shown.paper.toStdString();
        EXPECT_EQ(read(PdfWriterKey::PaperSize), row.paperSize);

        const PreferencesDialog again(store);
        EXPECT_TRUE(Shown(again) == row.shown) << row.shown.paper.toStdString();
    }

    PreferencesDialog cancelled(store);
    Shown(u"a5"_s, 600, u"JPEG"_s, false).setInto(cancelled);
    click(cancelled, QDialogButtonBox::Cancel);
    EXPECT_TRUE(Options::read(store) == table[2].options);
    EXPECT_EQ(read(PdfWriterKey::PaperSize), u"a3"_s);
}

TEST_F(PreferencesDialogTest, aPaperThatFollowsTheSystemIsNotPinnedByOk)
{
    const QString system = PaperSize::nameForPdfWriter(store);
    PreferencesDialog dialog(store);
    EXPECT_EQ(Shown(dialog).paper, system);
    click(dialog, QDialogButtonBox::Ok);
    EXPECT_FALSE(read(PdfWriterKey::PaperSize));
    EXPECT_EQ(read(PdfWriterKey::Page), u"paper"_s);
}

TEST_F(PreferencesDialogTest, missingOrUnknownValuesReadAsTheDefaults)
{
    const Options defaults;
    EXPECT_TRUE(Options::read(store) == defaults);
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
        QTemporaryDir own;
        IniRegistryStore fresh(own.path());
        fresh.createKey(PdfWriterKey::KeyPath);
        fresh.writeValue(PdfWriterKey::KeyPath, row.name, row.value);
        EXPECT_TRUE(Options::read(fresh) == row.expected)
            << row.name.toStdString() << "=" << row.value.toStdString();
    }
}

} // namespace
