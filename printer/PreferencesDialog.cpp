#include "PreferencesDialog.h"

#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/PdfWriterOptions.h"
#include "platform/keystore/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PreferencesDialog::PreferencesDialog(RegistryStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_paper(new QComboBox), m_resolution(new QSpinBox),
      m_compression(new QComboBox), m_vectorPages(new QCheckBox(u"Vector pages"_s)),
      m_problem(new QLabel)
{
    setWindowTitle(u"Quillmark PDF Writer Preferences"_s);
    m_paper->setObjectName(u"paper"_s);
    m_resolution->setObjectName(u"resolution"_s);
    m_compression->setObjectName(u"compression"_s);
    m_vectorPages->setObjectName(u"vectorPages"_s);

    m_paper->addItems(PaperSize::names());
    m_paper->insertSeparator(m_paper->count());
    m_paper->addItem(QString::fromUtf16(FitToFigure));
    m_resolution->setRange(PdfWriterOptions::MinResolution, PdfWriterOptions::MaxResolution);
    m_resolution->setSuffix(u" dpi"_s);
    m_compression->addItems({u"JPEG"_s, u"Lossless"_s});
    auto *hint = new QLabel(u"Keeps the figure's text and vector graphics instead of a picture."_s);
    hint->setEnabled(false);
    m_problem->setWordWrap(true);
    m_problem->hide();

    const PdfWriterOptions options = PdfWriterOptions::read(store);
    const auto paperInKey = store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize);
    m_paperInKey = paperInKey && PaperSize::fromName(*paperInKey);
    m_firstPaper = PaperSize::nameForPdfWriter(store);
    const bool figure = options.page == PdfWriterOptions::Page::Figure;
    m_paper->setCurrentText(figure ? QString::fromUtf16(FitToFigure) : m_firstPaper);
    m_resolution->setValue(options.resolution);
    m_compression->setCurrentIndex(
        options.compression == PdfWriterOptions::Compression::Lossless ? 1 : 0);
    m_vectorPages->setChecked(options.vectorPages);

    auto *form = new QFormLayout;
    form->addRow(u"Paper:"_s, m_paper);
    form->addRow(u"Resolution:"_s, m_resolution);
    form->addRow(u"Image compression:"_s, m_compression);
    form->addRow(m_vectorPages);
    form->addRow(hint);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

void PreferencesDialog::accept()
{
    const QString why = save();
    if (why.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_problem->setText(u"The preferences cannot be stored: %1"_s.arg(why));
    m_problem->show();
}

QString PreferencesDialog::save()
{
    PdfWriterOptions options;
    const QString paper = m_paper->currentText();
    const bool figure = paper == QString::fromUtf16(FitToFigure);
    options.page = figure ? PdfWriterOptions::Page::Figure : PdfWriterOptions::Page::Paper;
    options.resolution = m_resolution->value();
    options.compression = m_compression->currentIndex() == 1
                              ? PdfWriterOptions::Compression::Lossless
                              : PdfWriterOptions::Compression::Jpeg;
    options.vectorPages = m_vectorPages->isChecked();
    if (QString why = options.write(m_store); !why.isEmpty())
        return why;
    if (figure || (!m_paperInKey && paper == m_firstPaper))
        return {};
    return m_store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, paper);
}
