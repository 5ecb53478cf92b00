// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/EntryStateModel.h"
#include "convert/RunStages.h"
#include "platform/CommandWindow.h"
#include "platform/Platform.h"

#include <memory>
#include <optional>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

class AddFilesCommand;
class AddFolderCommand;
class ConversionRun;
class DropHandler;
class FocusRing;
class InputList;
class InputListView;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class OutputFolder;
class PointerFeedback;
class SampleFiles;
class SkinFramework;
class TaskBarProgress;
class WindowFiles;

// The one window of the program: the input list, the six command buttons,
// the output folder and the progress bar, laid out at fixed positions.
class MainWindow : public QWidget, public CommandWindow
{
    Q_OBJECT

public:
    // `stagesForRun` makes the stages of each run as it starts.
    MainWindow(const Platform &platform, RunStagesSource stagesForRun, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The load sequence, run once before the window is first shown.
    void load();

    InputList &inputList() const { return *m_list; }
    ConversionRun &conversionRun() const { return *m_run; }
    SkinFramework &skinFramework() const { return *m_skinFramework; }
    OutputFolder &outputFolder() const { return *m_outputFolder; }
    SampleFiles &sampleFiles() const { return *m_sampleFiles; }
    // The ring around the focused control; none when the skin draws its own.
    FocusRing *focusRing() const { return m_focusRing; }

    // The hand pointer loaded at start-up; empty when there was none to load.
    const std::optional<QCursor> &mouseIcon() const { return m_mouseIcon; }

    // The folder the last files added to the list came from; "" before any.
    QString lastAddedFolder() const { return m_lastAddedFolder; }

    // Appends files and folders given on the command line or by a later
    // start, after any still being added (a folder with its tree's *.eps
    // files). During a run they are for the next one.
    void addFiles(const QStringList &paths);

    QString outputFolderText() const override;
    void setProgress(double value) override;
    double progress() const { return m_progress; }
    int mousePointer() const override { return m_mousePointer; }
    void setMousePointer(int state) override;
    void setScreenPointer(int state) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void connectCommands();
    // Shows the run in the list, the title and the start button.
    void followRun();
    void showListMenu(const QPoint &at);
    void removeRowsIn(EntryStateModel::State state);
    void openPrinterPreferences();
    void watchPointer();
    // Shows `cursor` over the window and over every control, also those with
    // a cursor of their own (the text box), until restoreOwnCursors().
    void showPointer(const QCursor &cursor);
    void restoreOwnCursors();

    Platform m_platform;
    InputList *m_list = nullptr;
    EntryStateModel *m_states = nullptr;
    QString m_lastAddedFolder;
    ConversionRun *m_run = nullptr;
    AddFilesCommand *m_addFiles = nullptr;
    AddFolderCommand *m_addFolder = nullptr;
    DropHandler *m_drop = nullptr;

    InputListView *m_inputListView = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_addFilesButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_addFolderButton = nullptr;
    QPushButton *m_browseButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_samplesButton = nullptr;
    QGroupBox *m_outputFolderBox = nullptr;
    QLineEdit *m_outputFolderEdit = nullptr;

    // The list has been scrolled by hand during the run: it stays where the
    // user put it.
    bool m_userScrolled = false;
    bool m_followingRow = false;
    double m_progress = 0;
    int m_mousePointer = DefaultPointer;
    bool m_screenPointerSet = false;
    // The hand pointer loaded from HAND-M.CUR at start-up, if any.
    std::optional<QCursor> m_mouseIcon;

    SkinFramework *m_skinFramework = nullptr;
    PointerFeedback *m_pointerFeedback = nullptr;
    OutputFolder *m_outputFolder = nullptr;
    SampleFiles *m_sampleFiles = nullptr;
    FocusRing *m_focusRing = nullptr;
    std::unique_ptr<TaskBarProgress> m_taskBar;
    WindowFiles *m_givenFiles = nullptr; // made with the first files given
    // Controls whose own cursor gives way to the window's pointer state.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> m_ownCursors;
};
