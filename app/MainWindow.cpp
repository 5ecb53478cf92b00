// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/MainWindow.h"

#include "app/ApplySkin.h"
#include "app/CenterOnScreen.h"
#include "app/CursorFile.h"
#include "app/FocusRing.h"
#include "app/InputListView.h"
#include "app/OutputFolder.h"
#include "app/PointerFeedback.h"
#include "app/SampleFiles.h"
#include "app/SkinFramework.h"
#include "app/TaskBarProgress.h"
#include "app/WindowFiles.h"
#include "convert/ConversionRun.h"
#include "core/StartupRoutines.h"
#include "inputs/AddFilesCommand.h"
#include "inputs/AddFolderCommand.h"
#include "inputs/DropHandler.h"
#include "inputs/InputList.h"
#include "inputs/ListEditing.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Sizes below are pixels at 96 dpi (15 twips each); Qt scales them on dense screens.
constexpr QSize ClientSize(536, 333);
constexpr int ListColumnWidth = 467; // 7000 twips

const QString Title = u"Pressling"_s;
const QString StartCaption = u"S&tart Converting To PDF"_s;
// Opens the printer's preferences from anywhere in the window.
const QKeySequence PreferencesShortcut(u"Ctrl+,"_s);

QFont windowFont()
{
    QFont font(u"Arial"_s);
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font(u"Arial"_s);
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

void paintWhite(QWidget *widget, QPalette::ColorRole role = QPalette::Window)
{
    QPalette palette = widget->palette();
    palette.setColor(role, Qt::white);
    // Dark text on the white, whatever the desktop's palette: light text
    // from a dark palette would vanish on it.
    palette.setColor(role == QPalette::Button ? QPalette::ButtonText : QPalette::WindowText,
                     Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(buttonFont());
    button->setGeometry(geometry);
    // Return and Enter press the focused button, as Space does; outside a
    // dialog only an auto-default button takes them.
    button->setAutoDefault(true);
    paintWhite(button, QPalette::Button);
    return button;
}

} // namespace

MainWindow::MainWindow(const Platform &platform, RunStagesSource stagesForRun, QWidget *parent)
    : QWidget(parent), m_platform(platform)
{
    setObjectName(u"mainWindow"_s);
    m_list = new InputList(this);
    m_states = new EntryStateModel(
        [clock = m_platform.clock, steady = QElapsedTimer()]() mutable {
            if (clock)
                return clock->secondsSinceMidnight();
            if (!steady.isValid())
                steady.start();
            return steady.elapsed() / 1000.0;
        },
        this);
    m_states->setSourceModel(m_list);
    m_run = new ConversionRun({*m_list, *this, *m_platform.dialogs, std::move(stagesForRun)}, this);
    buildLayout();
    m_taskBar = std::make_unique<TaskBarProgress>(QGuiApplication::desktopFileName());
    m_skinFramework = new SkinFramework(this);
    m_outputFolder =
        new OutputFolder(*m_outputFolderEdit, *m_platform.dialogs, *m_platform.settings, this);
    m_sampleFiles = new SampleFiles(*m_list, *m_platform.dialogs, m_platform.shell,
                                    m_platform.applicationFolder, this);
    connectCommands();
    watchPointer();
}

MainWindow::~MainWindow() = default;

void MainWindow::addFiles(const QStringList &paths)
{
    if (!m_givenFiles)
        m_givenFiles = new WindowFiles(*m_list, this);
    m_givenFiles->add(paths);
}

void MainWindow::buildLayout()
{
    setFont(windowFont());
    paintWhite(this);
    setFixedSize(ClientSize);
    // A window of one size has nothing to maximise; naming the buttons it
    // has keeps the window manager from adding that one.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Created in tab order: the list, the buttons, then the output folder.
    m_inputListView = new InputListView(this);
    m_inputListView->setObjectName(u"inputListView"_s);
    m_inputListView->setFont(windowFont());
    m_inputListView->setGeometry(8, 8, 520, 121);
    m_inputListView->setInputList(m_list, m_states);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(u"progressBar"_s);
    m_progressBar->setGeometry(8, 300, 520, 27);
    // Tenths of a percent: a run of 2000 files moves the bar from its first file.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setAlignment(Qt::AlignCenter);
    paintWhite(m_progressBar);

    m_addFilesButton = makeButton(this, "addFilesButton", u"&Add EPS File(s)"_s, {8, 135, 256, 27});
    m_addFolderButton = makeButton(this, "addFolderButton", u"Add All EPS File(s) In &Folder"_s,
                                   {272, 135, 256, 27});
    m_clearButton = makeButton(this, "clearButton", u"C&lear List"_s, {8, 170, 256, 27});
    m_samplesButton =
        makeButton(this, "samplesButton", u"Load &Sample/Example Files"_s, {272, 170, 256, 27});
    m_startButton = makeButton(this, "startButton", StartCaption, {8, 264, 520, 27});

    m_outputFolderBox = new QGroupBox(u"Save PDF(s) To This Folder"_s, this);
    m_outputFolderBox->setObjectName(u"outputFolderBox"_s);
    m_outputFolderBox->setGeometry(8, 202, 520, 54);
    paintWhite(m_outputFolderBox);

    m_outputFolderEdit = new QLineEdit(m_outputFolderBox);
    m_outputFolderEdit->setObjectName(u"outputFolderEdit"_s);
    m_outputFolderEdit->setGeometry(16, 20, 444, 23);

    m_browseButton = makeButton(m_outputFolderBox, "browseButton", u"&..."_s, {464, 20, 40, 23});

    QWidget::setTabOrder(m_inputListView, m_addFilesButton);
    QWidget::setTabOrder(m_addFilesButton, m_addFolderButton);
    QWidget::setTabOrder(m_addFolderButton, m_clearButton);
    // As the eye reads the window: the output folder sits above Start.
    QWidget::setTabOrder(m_clearButton, m_samplesButton);
    QWidget::setTabOrder(m_samplesButton, m_outputFolderEdit);
    QWidget::setTabOrder(m_outputFolderEdit, m_browseButton);
    QWidget::setTabOrder(m_browseButton, m_startButton);

    // What a screen reader says of the controls whose looks say it all.
    m_inputListView->setAccessibleName(u"EPS files to convert"_s);
    m_inputListView->setAccessibleDescription(
        u"Delete or double-click removes the highlighted file. Drop files or folders here."_s);
    m_outputFolderEdit->setAccessibleName(u"Save PDF(s) To This Folder"_s);
    m_outputFolderEdit->setAccessibleDescription(
        u"The folder the PDFs go to; a text that names no folder starts every PDF's name."_s);
    m_browseButton->setAccessibleName(u"Choose output folder"_s);
    m_browseButton->setAccessibleDescription(u"Opens a folder chooser for the output folder."_s);
    m_progressBar->setAccessibleName(u"Conversion progress"_s);
    m_progressBar->setAccessibleDescription(u"How far the run has come, file by file."_s);
}

void MainWindow::connectCommands()
{
    connect(m_startButton, &QPushButton::clicked, this, [this] { m_run->startConverting(); });
    m_addFiles = new AddFilesCommand({*m_list, *m_platform.dialogs}, this);
    m_addFolder = new AddFolderCommand({*m_list, *this, *m_platform.dialogs}, this);
    m_drop = new DropHandler(*m_list, this);
    connect(m_addFilesButton, &QPushButton::clicked, this, [this] { m_addFiles->addFiles(); });
    connect(m_addFolderButton, &QPushButton::clicked, this, [this] { m_addFolder->addFolder(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        ClearList(*m_list, *m_platform.dialogs);
        // Enter on the button would clear whatever is added next.
        m_inputListView->setFocus();
    });
    connect(m_inputListView, &InputListView::removeCurrentRowRequested, this,
            [this] { RemoveCurrentRow(*m_list, m_inputListView->currentPosition()); });
    connect(m_inputListView, &InputListView::pathsDropped, this,
            [this](const QStringList &paths) { m_drop->addDropped(paths); });
    connect(m_browseButton, &QPushButton::clicked, this,
            [this] { m_outputFolder->chooseOutputFolder(); });
    connect(m_samplesButton, &QPushButton::clicked, this, [this] { m_sampleFiles->addSamples(); });
    connect(m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) {
                m_lastAddedFolder = QFileInfo(m_list->entry(last + 1)).absolutePath();
            });
    m_inputListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_inputListView, &QWidget::customContextMenuRequested, this, &MainWindow::showListMenu);
    connect(new QShortcut(PreferencesShortcut, this), &QShortcut::activated, this,
            &MainWindow::openPrinterPreferences);
    // A scan of a huge tree can be stopped; what it has found stays listed.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        m_addFolder->stopScan();
        m_drop->stopScan();
    });
    followRun();
}

void MainWindow::followRun()
{
    // The list follows the converting row until the user scrolls it himself.
    connect(m_inputListView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_followingRow)
            m_userScrolled = true;
    });
    // The converting row's time, once a second while a row converts.
    auto *ticker = new QTimer(this);
    ticker->setInterval(1000);
    connect(ticker, &QTimer::timeout, m_states, &EntryStateModel::tick);
    connect(m_run, &ConversionRun::entryStarted, ticker, qOverload<>(&QTimer::start));
    connect(m_run, &ConversionRun::runFinished, ticker, &QTimer::stop);
    connect(m_run, &ConversionRun::runStarted, this, [this](const QList<EntryId> &entries) {
        m_userScrolled = false;
        m_states->runStarted(entries);
        m_startButton->setText(u"S&top Converting"_s);
    });
    connect(m_run, &ConversionRun::entryStarted, this,
            [this](EntryId entry, int position, int count, const QString &) {
                m_states->entryStarted(entry);
                if (const int shown = m_list->positionOf(entry); shown > 0 && !m_userScrolled) {
                    m_followingRow = true;
                    m_inputListView->scrollTo(m_states->index(shown - 1, 0));
                    m_followingRow = false;
                }
                // The count goes into the bar, never the title: whatever finds
                // the window by its title must find it during a run too.
                m_progressBar->setFormat(u"%1 of %2"_s.arg(position).arg(count));
                m_progressBar->setTextVisible(true);
            });
    connect(m_run, &ConversionRun::entryFinished, this, [this](const EntryResult &result) {
        m_states->entryFinished(result.entry, result.converted, failureLine(result));
    });
    connect(m_run, &ConversionRun::runFinished, this, [this] {
        m_states->runFinished();
        m_progressBar->setTextVisible(false);
        m_startButton->setText(StartCaption);
        // The closing box gives the focus back to the window's own: on Start,
        // a second Enter would convert the whole list again.
        m_inputListView->setFocus();
    });
    connect(m_run, &ConversionRun::outputFolderWanted, this, [this](const QString &folder) {
        if (m_platform.shell)
            m_platform.shell->openDetached(folder);
    });
}

void MainWindow::showListMenu(const QPoint &at)
{
    using State = EntryStateModel::State;
    // The row under the pointer is the one the menu speaks of.
    const QModelIndex index = m_inputListView->indexAt(at);
    if (index.isValid())
        m_inputListView->setCurrentIndex(index);
    const int row = index.isValid() ? index.row() : -1;

    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu speaks of the entry under the pointer, wherever the list has
    // moved it by the time an action is chosen.
    const EntryId entry = row >= 0 ? m_list->idAt(row + 1) : 0;
    QAction *why = menu->addAction(u"Why did this fail?"_s, this, [this, entry] {
        const int position = m_list->positionOf(entry);
        if (position == 0)
            return;
        m_platform.dialogs->messageBox(m_states->reason(position - 1),
                                       Dialogs::BoxStyle::Information, Title);
    });
    why->setEnabled(m_states->state(row) == State::Failed);
    menu->addSeparator();
    QAction *converted =
        menu->addAction(u"Remove converted"_s, this, [this] { removeRowsIn(State::Converted); });
    converted->setEnabled(!m_states->rows(State::Converted).isEmpty());
    QAction *failed =
        menu->addAction(u"Remove failed"_s, this, [this] { removeRowsIn(State::Failed); });
    failed->setEnabled(!m_states->rows(State::Failed).isEmpty());
    menu->addSeparator();
    QAction *preferences =
        menu->addAction(u"Printer Preferences..."_s, this, &MainWindow::openPrinterPreferences);
    preferences->setShortcut(PreferencesShortcut);
    preferences->setShortcutVisibleInContextMenu(true);
    menu->popup(m_inputListView->viewport()->mapToGlobal(at));
}

void MainWindow::removeRowsIn(EntryStateModel::State state)
{
    const QList<int> rows = m_states->rows(state);
    // From the last up, so the positions still to go stay where they were.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        m_list->remove(*row + 1);
}

void MainWindow::openPrinterPreferences()
{
    if (!m_platform.shell)
        return;
    // The printer program sits beside this one and shows its own window.
    const QString program = m_platform.applicationFolder + u"/quillmark-pdf-writer"_s;
    const qint32 result = m_platform.shell->shellExecute(u"open"_s, program, u"--preferences"_s,
                                                         m_platform.applicationFolder, 1);
    if (result <= 32)
        m_platform.dialogs->messageBox(
            u"The printer's preferences cannot be opened: %1 cannot be started (error %2)."_s
                .arg(program)
                .arg(result),
            Dialogs::BoxStyle::Warning, Title);
}

void MainWindow::watchPointer()
{
    using Reach = PointerFeedback::Reach;
    m_pointerFeedback = new PointerFeedback(*this, this);
    for (QPushButton *button : {m_addFilesButton, m_startButton, m_addFolderButton, m_browseButton,
                                m_clearButton, m_samplesButton})
        m_pointerFeedback->watch(button, CustomPointer, Reach::WholeControl);
    m_pointerFeedback->watch(this, DefaultPointer, Reach::OwnSurface);
    m_pointerFeedback->watch(m_outputFolderBox, DefaultPointer, Reach::OwnSurface);
    m_pointerFeedback->watch(m_inputListView, DefaultPointer, Reach::WholeControl);
    m_pointerFeedback->watch(m_outputFolderEdit, DefaultPointer, Reach::WholeControl);
}

void MainWindow::load()
{
    if (!ApplySkin(*this, *m_skinFramework, m_platform.applicationFolder))
        m_focusRing = new FocusRing(*this);
    CenterOnScreen(*this);
    const QString pointerFile = m_platform.applicationFolder + u"/HAND-M.CUR"_s;
    if (PathExists(pointerFile))
        m_mouseIcon = LoadCursorFile(pointerFile);
    // A window built without these seams (the command line, some tests) never
    // opens the home page.
    MaybeOpenHomePage(*m_platform.clock, *m_platform.random, *m_platform.shell);
    setWindowTitle(Title);
    // The dialogs and the task switcher show the program's icon too.
    const QIcon icon(u":/pressling/pressling-256.png"_s);
    QGuiApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    m_inputListView->header()->resizeSection(0, ListColumnWidth);
    m_outputFolder->load();
    // The list is where work starts, and Enter there redoes nothing.
    m_inputListView->setFocus();
}

QString MainWindow::outputFolderText() const
{
    return m_outputFolderEdit->text();
}

void MainWindow::setProgress(double value)
{
    m_progress = value;
    m_progressBar->setValue(qRound(value * 10));
    // The run sets the bar back to zero as it ends.
    if (value > 0)
        m_taskBar->show(value / 100);
    else
        m_taskBar->hide();
}

void MainWindow::setMousePointer(int state)
{
    // Every pointer move over a surface writes the state; the cursors need
    // changing only when it really changes.
    const bool unchanged = state == m_mousePointer;
    m_mousePointer = state;
    if (unchanged)
        return;
    switch (state) {
    case BusyPointer:
        showPointer(QCursor(Qt::WaitCursor));
        break;
    case CustomPointer:
        showPointer(m_mouseIcon.value_or(QCursor(Qt::ArrowCursor)));
        break;
    default:
        restoreOwnCursors();
        unsetCursor();
        break;
    }
}

void MainWindow::showPointer(const QCursor &cursor)
{
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (!control->testAttribute(Qt::WA_SetCursor))
            continue;
        const bool known = std::any_of(m_ownCursors.begin(), m_ownCursors.end(),
                                       [control](const auto &own) { return own.first == control; });
        if (!known)
            m_ownCursors.emplace_back(control, control->cursor());
    }
    for (const auto &[control, own] : m_ownCursors)
        if (control)
            control->setCursor(cursor);
    setCursor(cursor);
}

void MainWindow::restoreOwnCursors()
{
    for (const auto &[control, own] : m_ownCursors)
        if (control)
            control->setCursor(own);
    m_ownCursors.clear();
}

void MainWindow::setScreenPointer(int state)
{
    if (state == BusyPointer && !m_screenPointerSet) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_screenPointerSet = true;
    } else if (state == DefaultPointer && m_screenPointerSet) {
        QGuiApplication::restoreOverrideCursor();
        m_screenPointerSet = false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program where it stands, also in the middle
    // of a run: the run notices that its window is gone and stops touching it.
    // A box still open gets the answer its Escape gives, so the command that
    // asked goes no further than it would then.
    m_platform.dialogs->closeOpenDialogs();
    setScreenPointer(DefaultPointer);
    event->accept();
    QCoreApplication::quit();
}
