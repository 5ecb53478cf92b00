// SPDX-License-Identifier: GPL-3.0-or-later

#include "PreferencesDialog.h"

#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/PdfWriterOptions.h"
#include "platform/keystore/RegistryStore.h"

#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const auto [dark, light] = std::minmax({luminance(a), luminance(b)});
    return (light + 0.05) / (dark + 0.05);
}

} // namespace

void PreferencesDialog::identifyApplication()
{
    // Desktops match a window to its menu entry by the window's class (X11)
    // or its application id (Wayland); both come from these names.
    QGuiApplication::setApplicationName(QString::fromUtf16(DesktopEntry));
    QGuiApplication::setDesktopFileName(QString::fromUtf16(DesktopEntry));
}

PreferencesDialog::PreferencesDialog(RegistryStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_paper(new QComboBox), m_resolution(new QSpinBox),
      m_compression(new QComboBox), m_vectorPages(new QCheckBox(u"Vector pages"_s)),
      m_hint(new QLabel(u"Keeps the figure's text and vector graphics instead of a picture."_s)),
      m_problem(new QLabel)
{
    setWindowTitle(u"Quillmark PDF Writer Preferences"_s);
    setWindowIcon(QIcon(u":/quillmark/pressling-256.png"_s));
    m_paper->setObjectName(u"paper"_s);
    m_resolution->setObjectName(u"resolution"_s);
    m_compression->setObjectName(u"compression"_s);
    m_vectorPages->setObjectName(u"vectorPages"_s);

    // Most figures want their own size, so that comes first; each paper
    // keeps its library name beside the one shown.
    m_paper->addItem(QString::fromUtf16(FitToFigure));
    m_paper->insertSeparator(m_paper->count());
    for (const QString &name : PaperSize::names())
        m_paper->addItem(PaperSize::label(name), name);
    m_resolution->setRange(PdfWriterOptions::MinResolution, PdfWriterOptions::MaxResolution);
    m_resolution->setSuffix(u" dpi"_s);
    m_compression->addItems({u"JPEG"_s, u"Lossless"_s});
    m_hint->setObjectName(u"hint"_s);
    m_hint->setWordWrap(true);
    showHintMuted();
    m_problem->setWordWrap(true);
    m_problem->hide();

    const PdfWriterOptions options = PdfWriterOptions::read(store);
    const auto paperInKey = store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize);
    m_paperInKey = paperInKey && PaperSize::fromName(*paperInKey);
    m_firstPaper = PaperSize::nameForPdfWriter(store);
    const bool figure = options.page == PdfWriterOptions::Page::Figure;
    m_paper->setCurrentIndex(figure ? 0 : m_paper->findData(m_firstPaper));
    m_resolution->setValue(options.resolution);
    m_compression->setCurrentIndex(
        options.compression == PdfWriterOptions::Compression::Lossless ? 1 : 0);
    // A vector page is not rendered, so it has no resolution and no image
    // to compress.
    connect(m_vectorPages, &QCheckBox::toggled, this, [this](bool vector) {
        m_resolution->setEnabled(!vector);
        m_compression->setEnabled(!vector);
    });
    m_vectorPages->setChecked(options.vectorPages);

    auto *form = new QFormLayout;
    form->addRow(u"Paper:"_s, m_paper);
    form->addRow(u"Resolution:"_s, m_resolution);
    form->addRow(u"Image compression:"_s, m_compression);
    form->addRow(m_vectorPages);
    form->addRow(m_hint);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

void PreferencesDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        showHintMuted();
    QDialog::changeEvent(event);
}

// The hint is set a little apart from the controls by a softer colour, but
// never so soft that it is hard to read: at least 4.5:1 against the window,
// in a light palette or a dark one.
void PreferencesDialog::showHintMuted()
{
    const QColor text = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Window);
    QColor muted = text;
    for (double toWindow = 0.4; toWindow > 0; toWindow -= 0.05) {
        const QColor mixed =
            QColor::fromRgbF(text.redF() + (window.redF() - text.redF()) * toWindow,
                             text.greenF() + (window.greenF() - text.greenF()) * toWindow,
                             text.blueF() + (window.blueF() - text.blueF()) * toWindow);
        if (contrast(mixed, window) >= 4.5) {
            muted = mixed;
            break;
        }
    }
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, muted);
    m_hint->setPalette(hintPalette);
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
    const QString paper = m_paper->currentData().toString();
    const bool figure = m_paper->currentIndex() == 0;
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
