// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/RasteriserStage.h"
#include "convert/ScriptRasteriserOptions.h"
#include "core/Lifetime.h"
#include "platform/ChildEnvironment.h"
#include "platform/HeldFolder.h"

#include <chrono>
#include <memory>

class ChildProcess;
class GsWorker;
class CommandWindow;
class QFileSystemWatcher;
class QLockFile;
class QTimer;
class Shell;

// The rasteriser stage over the script ps/eps2jpg.sh: stages the input as
// current.eps in the staging folder, runs the script there and waits until it
// has removed current.eps, leaving current.jpg (or nothing) behind.
//
// The staging names are the same for every copy of the program, so a run
// holds a lock file in the staging folder from beginRun() to endRun(), and
// holds the folder itself by handle (see HeldFolder) for that time.
class ScriptRasteriserStage : public RasteriserStage
{
public:
    ScriptRasteriserStage(Shell &shell, ScriptRasteriserOptions options,
                          CommandWindow *window = nullptr);
    ~ScriptRasteriserStage() override;

    // The window whose screen-wide pointer shows the stage is busy; none
    // when null.
    void setWindow(CommandWindow *window) { m_window = window; }

    QString beginRun() override;
    void endRun() override;
    QCoro::Task<std::optional<RenderedPage>> rasterise(QString inputPath, ErrorTrap &trap) override;
    void cancel() override;
    QString whyNoImage() const override { return m_whyNoImage; }
    QString whyFoldersLost() const override;

    // The warm Ghostscript the script is handed; null without one.
    const GsWorker *gsWorker() const { return m_gsWorker.get(); }

    // The staging folder of the current run, with a trailing "/": by its
    // name, as the user knows it, and as the stage reaches it, through the
    // handle the run holds (see HeldFolder).
    QString stagingFolder() const { return HeldFolder::shown(m_staging); }
    QString workingFolder() const { return m_staging; }
    QString scriptPath() const;

private:
    // How the script's run ended, as far as the stage can tell.
    struct ScriptEnd
    {
        bool started = false;
        bool stopped = false; // ran past the bound and was killed
        int exitStatus = 0;
        QString errorLine;    // the last line of its error output
        QString startFailure; // why it was not started
    };

    void useStagingFolder();
    // Takes the run's lock in `folder`; "" when taken, otherwise why not.
    static QString takeLock(const QString &folder, std::unique_ptr<QLockFile> &lock);
    void setBusyPointer();
    QCoro::Task<ScriptEnd> runScript(QString folder, ChildEnvironment environment,
                                     Lifetime::Watch stage);
    // The script's variables for the worker: a ready worker's, started for
    // this entry when it had not been or has gone, or empty ones.
    QCoro::Task<ChildEnvironment> gsWorkerEnvironment(QString folder, Lifetime::Watch stage);
    void giveUp(const QString &folder);
    static void clearPages(const QString &folder);
    QCoro::Task<bool> waitForFile(QString path, bool present, std::chrono::milliseconds limit,
                                  Lifetime::Watch stage);
    static QString whyNotFinished(const ScriptEnd &end, std::chrono::milliseconds bound);

    Shell &m_shell;
    ScriptRasteriserOptions m_options;
    CommandWindow *m_window = nullptr;
    QString m_staging;
    HeldFolder m_held; // the staging folder while a run holds it
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLockFile> m_keyLock;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_bound;
    std::shared_ptr<ChildProcess> m_child;
    std::unique_ptr<GsWorker> m_gsWorker;
    bool m_gsWorkerUnavailable = false; // for the rest of the run
    bool m_stopped = false;
    bool m_cancelled = false;
    QString m_whyNoImage;
    Lifetime m_lifetime;
};
