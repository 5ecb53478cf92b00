// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/GsWorker.h"

#include "convert/StagingFolder.h"
#include "platform/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString WorkerName = u"pressling-gs-worker"_s;
const QString ClientName = u"pressling-gs-client"_s;

// Starting the interpreter takes a tenth of a second; a machine busy with
// other work may take many times that.
constexpr auto ReadyLimit = 30s;

} // namespace

GsWorker::GsWorker(QString programFolder) : m_programFolder(std::move(programFolder)) {}

GsWorker::~GsWorker()
{
    stop();
}

bool GsWorker::switchedOff()
{
    return qEnvironmentVariable("PRESSLING_GS_WORKER") == u"off"_s;
}

bool GsWorker::worthStarting(qsizetype entries, int converters)
{
    if (switchedOff())
        return false;
    return qEnvironmentVariable("PRESSLING_GS_WORKER") == u"run"_s || entries > converters;
}

bool GsWorker::isReady() const
{
    return m_ready && m_process && m_process->isRunning();
}

bool GsWorker::isStopped() const
{
    if (!m_process)
        return false;
    QFile stat(u"/proc/%1/stat"_s.arg(m_process->processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the name, which may hold spaces and parentheses.
    const QByteArray fields = stat.read(512);
    const qsizetype end = fields.lastIndexOf(") ");
    return end >= 0 && end + 2 < fields.size() &&
           (fields[end + 2] == 'T' || fields[end + 2] == 't');
}

qint64 GsWorker::processId() const
{
    return isReady() ? m_process->processId() : 0;
}

ChildEnvironment GsWorker::none()
{
    return {{"PRESSLING_GS_WORKER", {}}, {"PRESSLING_GS_CLIENT", {}}};
}

ChildEnvironment GsWorker::environment() const
{
    if (!isReady())
        return none();
    return {{"PRESSLING_GS_WORKER", QFile::encodeName(m_folder + u"/socket"_s)},
            {"PRESSLING_GS_CLIENT", QFile::encodeName(m_programFolder + u'/' + ClientName)}};
}

QCoro::Task<QString> GsWorker::ensureRunning(QString folder, std::function<bool()> abandoned)
{
    if (isReady() && folder == m_folder && !isStopped())
        co_return QString();
    stop();
    const QString program = m_programFolder + u'/' + WorkerName;
    if (!QFileInfo(program).isExecutable())
        co_return u"there is no %1"_s.arg(program);
    if (!QFileInfo(m_programFolder + u'/' + ClientName).isExecutable())
        co_return u"there is no %1/%2"_s.arg(m_programFolder, ClientName);
    // What a worker killed outright left: its socket, its jobs' folders.
    QDir(folder).removeRecursively();
    if (const QString why = StagingFolder::makePrivate(folder + u'/'); !why.isEmpty())
        co_return why;

    m_folder = folder;
    m_process = std::make_unique<ChildProcess>();
    // Stopped while it starts (the run ends), the process goes: the guard
    // tells.
    const QPointer<ChildProcess> process = m_process.get();
    ChildProcess::Launch launch;
    launch.program = program;
    launch.arguments = {u"--socket"_s, folder + u"/socket"_s};
    launch.folder = folder;
    // Ghostscript's temporary files, home and caches stay in the folder, as
    // the script keeps those of gs in its own.
    const QByteArray private_ = QFile::encodeName(folder);
    launch.environment = {{"TMPDIR", private_},
                          {"TEMP", private_},
                          {"HOME", private_},
                          {"XDG_CACHE_HOME", private_},
                          {"XDG_CONFIG_HOME", private_}};
    // Its standard input stays a pipe from us: the worker ends when it
    // closes, and it dies with this program however that ends, its jobs
    // with it. Its first line says it is ready.
    launch.inputPipe = true;
    launch.readOutput = true;
    launch.deathSignal = SIGKILL;
    process->start(launch);

    const Lifetime::Watch watch = m_lifetime.watch();
    QElapsedTimer clock;
    clock.start();
    while (!process->canReadOutputLine()) {
        if (process->hasEnded()) {
            const QString why = process->lastErrorLine();
            stop();
            co_return u"%1: %2"_s.arg(program,
                                      why.isEmpty() ? u"it ended before it was ready"_s : why);
        }
        if (abandoned() || std::chrono::milliseconds(clock.elapsed()) >= ReadyLimit) {
            const bool late = !abandoned();
            stop();
            co_return late ? u"%1 was not ready within %2 s"_s.arg(program).arg(ReadyLimit.count())
                           : u"stopped"_s;
        }
        // Wakes on its first output or its end, or after a period that
        // catches a stop. A timer of this wait's own: waking from a signal
        // with a time-out could leave a queued wake-up behind for a waiter
        // that has gone; this timer takes its pending wake-ups with it.
        QTimer wake;
        wake.setSingleShot(true);
        const auto now = [&wake] { wake.start(0); };
        QObject::connect(process, &ChildProcess::outputReady, &wake, now);
        QObject::connect(process, &ChildProcess::ended, &wake, now);
        wake.start(100ms);
        co_await wake;
        if (watch.ended() || !process)
            co_return u"stopped"_s;
    }
    if (process->readOutputLine().trimmed() != "ready") {
        stop();
        co_return u"%1 did not say it was ready"_s.arg(program);
    }
    m_ready = true;
    co_return QString();
}

void GsWorker::stop()
{
    m_ready = false;
    // Its jobs die with it, in its group; the kill does not wait.
    m_process.reset();
    if (!m_folder.isEmpty()) {
        QDir(m_folder).removeRecursively();
        m_folder.clear();
    }
}
