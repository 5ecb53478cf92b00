// SPDX-License-Identifier: GPL-3.0-or-later

#include "PreferencesDialog.h"

#include "keystore/PaperSize.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PdfWriterOptions.h"
#include "keystore/RegistryStore.h"
#include "keystore/RunLocks.h"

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
#include <QTimer>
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
      m_runNotice(new QLabel(u"A conversion is running: changes apply to the next one."_s)),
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
    m_runNotice->setObjectName(u"runNotice"_s);
    m_runNotice->setWordWrap(true);
    showWhetherARunIsOn();
    // A run may start or end while the window is open.
    auto *runWatch = new QTimer(this);
    connect(runWatch, &QTimer::timeout, this, &PreferencesDialog::showWhetherARunIsOn);
    runWatch->start(RunWatchInterval);

    const PdfWriterOptions options = PdfWriterOptions::read(store);
    m_firstOptions = options;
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
    layout->addWidget(m_runNotice);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

void PreferencesDialog::showWhetherARunIsOn()
{
    m_runNotice->setVisible(RunLocks::anyHeld());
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

// Only what was changed here is written, over the key as it stands now: a
// second window, or the command line, may have changed the rest meanwhile,
// and those changes stay.
QString PreferencesDialog::save()
{
    PdfWriterOptions chosen;
    const QString paper = m_paper->currentData().toString();
    const bool figure = m_paper->currentIndex() == 0;
    chosen.page = figure ? PdfWriterOptions::Page::Figure : PdfWriterOptions::Page::Paper;
    chosen.resolution = m_resolution->value();
    chosen.compression = m_compression->currentIndex() == 1
                             ? PdfWriterOptions::Compression::Lossless
                             : PdfWriterOptions::Compression::Jpeg;
    chosen.vectorPages = m_vectorPages->isChecked();

    PdfWriterOptions options = PdfWriterOptions::read(m_store);
    if (chosen.page != m_firstOptions.page)
        options.page = chosen.page;
    if (chosen.resolution != m_firstOptions.resolution)
        options.resolution = chosen.resolution;
    if (chosen.compression != m_firstOptions.compression)
        options.compression = chosen.compression;
    if (chosen.vectorPages != m_firstOptions.vectorPages)
        options.vectorPages = chosen.vectorPages;
    if (chosen != m_firstOptions) {
        if (QString why = options.write(m_store); !why.isEmpty())
            return why;
    }
    // A paper that only follows the system's default is not pinned by an OK.
    if (figure || paper == m_firstPaper)
        return {};
    if (QString why = m_store.createKey(PdfWriterKey::KeyPath); !why.isEmpty())
        return why;
    return m_store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, paper);
}
