// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRasteriserStage.h"

#include "convert/ConversionSteps.h"
#include "convert/EpsHeader.h"
#include "convert/GsWorker.h"
#include "convert/ScriptSettings.h"
#include "convert/StagingFolder.h"
#include "core/ErrorTrap.h"
#include "platform/ChildProcess.h"
#include "platform/CommandWindow.h"
#include "platform/FileOps.h"
#include "platform/HeldFolder.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString LockName = u"pressling.lock"_s;

// Copies the input to the staged name byte for byte. The copy is created
// afresh, never through a link planted at its name, and readable by this
// user alone: the input may be private, and the staging folder outlives the
// entry.
void copyInput(const QString &inputPath, const QString &folder, const QString &staged)
{
    const QFileInfo input(inputPath);
    if (!input.exists()) {
        // A name whose bytes are not UTF-8 reaches us with replacement
        // characters and names no file; say so rather than "not found".
        if (inputPath.contains(QChar::ReplacementCharacter))
            throw RuntimeError(u"the file name is not valid UTF-8"_s);
        throw RuntimeError(u"File not found"_s);
    }
    if (!input.isFile())
        throw RuntimeError(u"Path/file access error"_s);
    if (!QFileInfo(folder).isDir())
        throw RuntimeError(u"Path not found"_s);
    QFile source(inputPath);
    if (!source.open(QIODevice::ReadOnly))
        throw RuntimeError(input.isReadable() ? u"Path/file access error"_s
                                              : u"Permission denied"_s);
    // A stale current.eps that could not be removed ends up here too.
    const int fd = ::open(QFile::encodeName(staged).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw RuntimeError(u"Path/file access error"_s);
    QFile copy;
    copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (copy.write(chunk) != chunk.size()) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            copy.close();
            QFile::remove(staged);
            throw RuntimeError(why);
        }
    }
    if (source.error() != QFileDevice::NoError) {
        copy.close();
        QFile::remove(staged);
        throw RuntimeError(u"Device I/O error"_s);
    }
}

// The page the script left in `folder`, one of `names`, with what its note
// says it covers; nothing when it left none.
std::optional<RenderedPage> pageLeftIn(const QString &folder, const QStringList &names)
{
    const auto name = std::find_if(names.begin(), names.end(), [&](const QString &candidate) {
        return QFileInfo::exists(folder + candidate);
    });
    if (name == names.end())
        return std::nullopt;
    RenderedPage page;
    page.path = folder + *name;
    if (*name == StagingFolder::PngPageName)
        page.kind = RenderedPage::Kind::Png;
    else if (*name == StagingFolder::PamPageName)
        page.kind = RenderedPage::Kind::Pam;
    else if (*name == StagingFolder::PdfPageName)
        page.kind = RenderedPage::Kind::Pdf;
    if (page.kind == RenderedPage::Kind::Pam)
        page.colour = RenderedPage::Colour::Cmyk;
    QFile note(folder + StagingFolder::JobNoteName);
    if (note.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : note.readAll().split('\n')) {
            if (!line.startsWith("Size: "))
                continue;
            const QList<QByteArray> numbers = line.sliced(6).simplified().split(' ');
            bool wide = false, high = false;
            const QSizeF size(numbers.value(0).toDouble(&wide), numbers.value(1).toDouble(&high));
            if (numbers.size() == 2 && wide && high && size.width() > 0 && size.height() > 0)
                page.figurePoints = size;
        }
    }
    return page;
}

// The script's last line is "eps2jpg: REASON"; users read the reason.
QString scriptReason(const QString &errorLine)
{
    static const QString prefix = u"eps2jpg: "_s;
    if (errorLine.isEmpty())
        return u"The rasterising script made no image."_s;
    return errorLine.startsWith(prefix) ? errorLine.mid(prefix.size()) : errorLine;
}

QString lastWords(const QString &errorLine)
{
    return errorLine.isEmpty() ? u"."_s : u"; its last error output: "_s + errorLine;
}

// Whoever may change the script runs what they like as this user: it runs
// only when it and its folders are this user's or root's alone, as a staging
// folder must be.
QString whyUntrusted(const QString &script)
{
    QString why;
    if (!HeldFolder::open(QFileInfo(script).path(), HeldFolder::Missing::Refuse, &why).isHeld())
        return why + u" Pressling runs the script only from a folder nobody else can write to"_s;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(script).constData(), &info) != 0 ||
        (info.st_uid != ::geteuid() && info.st_uid != 0) ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return u"%1 may be changed by other users"_s.arg(script);
    return {};
}

} // namespace

ScriptRasteriserStage::ScriptRasteriserStage(Shell &shell, ScriptRasteriserOptions options,
                                             CommandWindow *window)
    : m_shell(shell), m_options(std::move(options)), m_window(window),
      m_watcher(std::make_unique<QFileSystemWatcher>()), m_bound(std::make_unique<QTimer>())
{
    if (!m_options.gsWorkerFolder.isEmpty())
        m_gsWorker = std::make_unique<GsWorker>(m_options.gsWorkerFolder);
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
    m_gsWorker.reset();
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
    // A private run holds its folders itself and keeps them to itself.
    if (HeldFolder::handleIn(m_staging) >= 0)
        return {};
    QString why;
    HeldFolder held = StagingFolder::hold(m_staging, &why);
    if (!held.isHeld())
        return why;
    const QString staging = held.handlePath() + u'/';
    std::unique_ptr<QLockFile> stagingLock, key;
    if (why = takeLock(staging, stagingLock); !why.isEmpty())
        return why;
    if (!m_options.keyFolder.isEmpty()) {
        QDir().mkpath(m_options.keyFolder);
        if (why = takeLock(m_options.keyFolder + u'/', key); !why.isEmpty())
            return why;
    }
    m_held = std::move(held);
    m_staging = staging;
    m_lock = std::move(stagingLock);
    m_keyLock = std::move(key);
    return {};
}

QString ScriptRasteriserStage::whyFoldersLost() const
{
    return HeldFolder::whyLostFor(m_staging);
}

QString ScriptRasteriserStage::takeLock(const QString &folder, std::unique_ptr<QLockFile> &lock)
{
    lock = std::make_unique<QLockFile>(folder + LockName);
    // A run may take hours; only a lock whose owner has gone is stale. The
    // lock file is created afresh, so a link planted at its name fails it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return {};
    const bool held = lock->error() == QLockFile::LockFailedError;
    lock.reset();
    if (held)
        return u"Another Pressling window is converting files. Try again when it has finished."_s;
    return u"The staging folder %1 cannot be used: its lock file cannot be written."_s.arg(
        QDir::toNativeSeparators(HeldFolder::shown(folder)));
}

void ScriptRasteriserStage::endRun()
{
    // The worker lives in the run's staging folder, which may go now.
    if (m_gsWorker)
        m_gsWorker->stop();
    m_gsWorkerUnavailable = false;
    m_keyLock.reset();
    m_lock.reset();
    m_held = {};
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

QCoro::Task<std::optional<RenderedPage>> ScriptRasteriserStage::rasterise(QString inputPath,
                                                                          ErrorTrap &trap)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    useStagingFolder();
    m_cancelled = false;
    m_whyNoImage.clear();
    const ScriptSettings settings = m_options.printerKey
                                        ? ScriptSettings::fromPrinterKey(*m_options.printerKey)
                                        : ScriptSettings();
    const QString folder = m_staging;
    const QString staged = folder + StagingFolder::InputName;
    if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);

    co_await trap.step(ConvertStep::ClearStagingFolder, [&] {
        if (FileExists(staged))
            DeleteFileQuietly(staged);
        // A page left by an interrupted run would be printed as this entry's
        // if the script makes none.
        clearPages(folder);
    });
    co_await trap.step(ConvertStep::ShowBusyScreenPointer, [this] { setBusyPointer(); });
    // A copy that failed is reported and the entry abandoned: the staged
    // file it waits for would never come.
    if (!co_await trap.step(ConvertStep::CopyInput, [&] { copyInput(inputPath, folder, staged); }))
        co_return std::nullopt;
    // The copy is there at once on a local disk; a network folder may lag.
    if (!co_await waitForFile(staged, true, m_options.grace, m_lifetime.watch())) {
        if (!m_cancelled)
            co_await trap.fail(ConvertStep::AwaitStagedCopy,
                               u"The staged copy of the input did not appear in %1."_s.arg(
                                   QDir::toNativeSeparators(HeldFolder::shown(folder))));
        co_return std::nullopt;
    }

    EpsHeader header = EpsHeader::read(staged);
    if (header.title.isEmpty())
        header.title = QFileInfo(inputPath).fileName().simplified();
    ChildEnvironment environment = settings.environment(header);
    environment += co_await gsWorkerEnvironment(folder, m_lifetime.watch());
    if (m_lifetime.watch().ended())
        co_return std::nullopt;
    if (m_cancelled) {
        giveUp(folder);
        co_return std::nullopt;
    }
    // A script that cannot start, or ends without finishing, is reported once
    // the staged copy has had its time to go.
    const ScriptEnd end = co_await runScript(folder, environment, m_lifetime.watch());
    if (m_cancelled || trap.ended()) {
        if (m_cancelled)
            giveUp(folder);
        co_return std::nullopt;
    }
    co_await trap.step(ConvertStep::ShowBusyScreenPointerAgain, [this] { setBusyPointer(); });
    if (trap.ended())
        co_return std::nullopt;

    // The script has ended by now; the staged file should be gone too, or go
    // within the grace.
    if (end.started && !end.stopped &&
        co_await waitForFile(staged, false, m_options.grace, m_lifetime.watch())) {
        // A script that made no page says why in its last line; the run
        // shows it for the entry (no error box: nothing failed on our side).
        std::optional<RenderedPage> page = pageLeftIn(folder, settings.pageFileNames());
        if (!page) {
            if (end.exitStatus != 0)
                m_whyNoImage = scriptReason(end.errorLine);
            co_return std::nullopt;
        }
        page->title = header.title;
        page->creator = header.creator;
        co_return page;
    }
    if (trap.ended())
        co_return std::nullopt;
    co_await trap.fail(ConvertStep::AwaitScript, whyNotFinished(end, m_options.bound));
    // Whatever the script left is not a finished page of this entry.
    giveUp(folder);
    co_return std::nullopt;
}

void ScriptRasteriserStage::cancel()
{
    m_cancelled = true;
    if (m_child)
        m_child->kill();
}

QCoro::Task<ChildEnvironment> ScriptRasteriserStage::gsWorkerEnvironment(QString folder,
                                                                         Lifetime::Watch stage)
{
    if (!m_gsWorker || m_gsWorkerUnavailable)
        co_return GsWorker::none();
    // The worker and the script's client reach the folder by its name: a
    // handle of this program's means nothing to them.
    const QString why = co_await m_gsWorker->ensureRunning(
        HeldFolder::shown(folder) + u"gsworker"_s, [this] { return m_cancelled; });
    if (stage.ended())
        co_return ChildEnvironment();
    if (!why.isEmpty() && !m_cancelled) {
        // Not worth trying again for every entry: the script runs gs itself.
        m_gsWorkerUnavailable = true;
        if (m_options.gsWorkerUnavailable)
            m_options.gsWorkerUnavailable(why);
    }
    co_return m_gsWorker->environment();
}

void ScriptRasteriserStage::giveUp(const QString &folder)
{
    DeleteFileQuietly(folder + StagingFolder::InputName);
    clearPages(folder);
}

void ScriptRasteriserStage::clearPages(const QString &folder)
{
    for (const QString &name : StagingFolder::PageNames)
        DeleteFileQuietly(folder + name);
    DeleteFileQuietly(folder + StagingFolder::JobNoteName);
}

QCoro::Task<ScriptRasteriserStage::ScriptEnd>
ScriptRasteriserStage::runScript(QString folder, ChildEnvironment environment,
                                 Lifetime::Watch stage)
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
    if (const QString why = whyUntrusted(script); !why.isEmpty()) {
        end.startFailure = why;
        co_return end;
    }

    ChildProcess::Spec spec;
    spec.program = script;
    spec.folder = folder;
    spec.environment = std::move(environment);
    auto child = std::make_shared<ChildProcess>();
    if (!child->start(spec)) {
        end.startFailure = u"%1: %2"_s.arg(child->lastErrorLine(), script);
        co_return end;
    }
    end.started = true;
    m_child = child;
    m_stopped = false;
    m_bound->start(m_options.bound);
    end.exitStatus = co_await child->waitForExit();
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
        if (m_cancelled || std::chrono::milliseconds(clock.elapsed()) >= limit)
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
               .arg(StagingFolder::InputName) +
           lastWords(end.errorLine);
}
