#include "convert/ScriptRasteriserStage.h"

#include "convert/StagingFolder.h"
#include "core/ErrorTrap.h"
#include "core/RuntimeError.h"
#include "platform/ChildProcess.h"
#include "platform/CommandWindow.h"
#include "platform/FileOps.h"
#include "platform/Shell32.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString StagedName = u"current.eps"_s;
const QString ImageName = u"current.jpg"_s;
const QString LockName = u"pressling.lock"_s;

void copyInput(const QString &inputPath, const QString &folder, const QString &staged)
{
    const QFileInfo input(inputPath);
    if (!input.exists())
        throw RuntimeError(u"File not found"_s);
    if (!input.isFile())
        throw RuntimeError(u"Path/file access error"_s);
    if (!QFileInfo(folder).isDir())
        throw RuntimeError(u"Path not found"_s);
    if (!QFile::copy(inputPath, staged)) {
        // A stale current.eps that could not be removed ends up here too.
        throw RuntimeError(input.isReadable() ? u"Path/file access error"_s
                                              : u"Permission denied"_s);
    }
    // The copy keeps the input's permissions; the staged file must be the
    // script's to remove and ours to replace whatever the input's were.
    QFile::setPermissions(staged, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}

QString lastWords(const QString &errorLine)
{
    return errorLine.isEmpty() ? u"."_s : u"; its last error output: "_s + errorLine;
}

} // namespace

ScriptRasteriserStage::ScriptRasteriserStage(Shell &shell, ScriptRasteriserOptions options,
                                             CommandWindow *window)
    : m_shell(shell), m_options(std::move(options)), m_window(window),
      m_watcher(std::make_unique<QFileSystemWatcher>()), m_bound(std::make_unique<QTimer>())
{
    m_bound->setSingleShot(true);
    QObject::connect(m_bound.get(), &QTimer::timeout, m_bound.get(), [this] {
        m_stopped = true;
        if (m_child)
            m_child->kill();
    });
}

ScriptRasteriserStage::~ScriptRasteriserStage()
{
    m_bound.reset();
    // Kills a script still running; its waiters are abandoned, as are those
    // of the watcher.
    m_child.reset();
    m_watcher.reset();
}

QString ScriptRasteriserStage::scriptPath() const
{
    if (!m_options.scriptPath.isEmpty())
        return m_options.scriptPath;
    return m_options.applicationFolder + u"/ps/eps2jpg.sh"_s;
}

QString ScriptRasteriserStage::beginRun()
{
    if (m_lock)
        return {};
    useStagingFolder();
    if (!QDir().mkpath(m_staging))
        return u"The staging folder %1 cannot be created."_s.arg(
            QDir::toNativeSeparators(m_staging));
    auto lock = std::make_unique<QLockFile>(m_staging + LockName);
    // A run may take hours; only a lock whose owner has gone is stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return u"Another Pressling window is converting files. Try again when it has finished."_s;
        return u"The staging folder %1 cannot be used: its lock file cannot be written."_s.arg(
            QDir::toNativeSeparators(m_staging));
    }
    m_lock = std::move(lock);
    return {};
}

void ScriptRasteriserStage::endRun()
{
    m_lock.reset();
    m_staging.clear();
}

void ScriptRasteriserStage::useStagingFolder()
{
    if (m_staging.isEmpty()) {
        m_staging = m_options.stagingFolder.isEmpty()
                        ? StagingFolder::choose(m_options.applicationFolder)
                        : m_options.stagingFolder;
        if (!m_staging.endsWith(u'/'))
            m_staging += u'/';
    }
}

void ScriptRasteriserStage::setBusyPointer()
{
    if (m_window)
        m_window->setScreenPointer(CommandWindow::BusyPointer);
}

QCoro::Task<bool> ScriptRasteriserStage::rasterise(QString inputPath, ErrorTrap &trap)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    useStagingFolder();
    const QString folder = m_staging;
    const QString staged = folder + StagedName;
    const QString image = folder + ImageName;
    if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);

    co_await trap.step(146, [&] {
        if (FileExists(staged))
            DeleteFileQuietly(staged);
        // An image left by an interrupted run would be printed as this
        // entry's if the script makes none.
        DeleteFileQuietly(image);
    });
    co_await trap.step(150, [this] { setBusyPointer(); });
    // A copy that failed is reported and the entry abandoned: the staged
    // file it waits for would never come.
    if (!co_await trap.step(152, [&] { copyInput(inputPath, folder, staged); }))
        co_return false;
    // 154, 156: the copy is there at once on a local disk; a network folder may lag.
    if (!co_await waitForFile(staged, true, m_options.grace, m_lifetime.watch())) {
        co_await trap.fail(154, u"The staged copy of the input did not appear in %1."_s.arg(
                                    QDir::toNativeSeparators(folder)));
        co_return false;
    }

    const ScriptEnd end = co_await runScript(folder, m_lifetime.watch()); // 160
    co_await trap.step(162, [this] { setBusyPointer(); });
    if (trap.ended())
        co_return false;

    // 164, 166: the script has ended by now; the staged file should be gone
    // too, or go within the grace.
    if (end.started && !end.stopped &&
        co_await waitForFile(staged, false, m_options.grace, m_lifetime.watch()))
        co_return true;
    if (trap.ended())
        co_return false;
    co_await trap.fail(164, whyNotFinished(end, m_options.bound));
    // Whatever the script left is not a finished image of this entry.
    DeleteFileQuietly(staged);
    DeleteFileQuietly(image);
    co_return false;
}

QCoro::Task<ScriptRasteriserStage::ScriptEnd>
ScriptRasteriserStage::runScript(QString folder, Lifetime::Watch stage)
{
    ScriptEnd end;
    const QString script = scriptPath();
    const QFileInfo info(script);
    if (!info.isFile()) {
        end.startFailure = u"there is no script %1"_s.arg(script);
        co_return end;
    }
    if (!info.isExecutable()) {
        end.startFailure = u"%1 is not executable"_s.arg(script);
        co_return end;
    }

    qint32 windowStyle = 0; // hidden
    ShellStart start;
    auto wait = ShellOpenAndWait(m_shell, u'"' + script + u'"', windowStyle, folder, &start);
    if (start.failure) {
        end.startFailure = u"%1: %2"_s.arg(start.failure->description, script);
        co_return end;
    }
    end.started = true;
    m_child = std::move(start.child);
    m_stopped = false;
    m_bound->start(m_options.bound);
    end.exitStatus = co_await std::move(wait);
    if (stage.ended())
        co_return end;
    m_bound->stop();
    end.stopped = m_stopped;
    if (m_child)
        end.errorLine = m_child->lastErrorLine();
    m_child.reset();
    co_return end;
}

QCoro::Task<bool> ScriptRasteriserStage::waitForFile(QString path, bool present,
                                                     std::chrono::milliseconds limit,
                                                     Lifetime::Watch stage)
{
    QElapsedTimer clock;
    clock.start();
    while (FileExists(path) != present) {
        if (std::chrono::milliseconds(clock.elapsed()) >= limit)
            co_return false;
        // Wakes on any change in the staging folder, or after a poll period.
        co_await qCoro(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_options.poll);
        if (stage.ended())
            co_return false;
    }
    co_return true;
}

QString ScriptRasteriserStage::whyNotFinished(const ScriptEnd &end, std::chrono::milliseconds bound)
{
    const QString lead = u"The rasterising script did not finish: "_s;
    if (!end.started)
        return lead + u"it could not be started (%1)."_s.arg(end.startFailure);
    if (end.stopped) {
        return lead +
               u"it was still running after %1 s and was stopped"_s.arg(bound.count() / 1000.0) +
               lastWords(end.errorLine);
    }
    return lead +
           u"it ended with exit status %1 without removing %2"_s.arg(end.exitStatus)
               .arg(StagedName) +
           lastWords(end.errorLine);
}
