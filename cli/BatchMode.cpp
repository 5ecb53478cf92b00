// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/BatchMode.h"

#include "cli/BatchConverter.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "cli/StopSignal.h"
#include "convert/GsWorker.h"
#include "convert/OutputFolderCheck.h"
#include "convert/PrivatePipeline.h"
#include "core/OutputFolderSetting.h"
#include "keystore/PrinterPreferences.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Said once for the whole batch, however many workers find the same.
void sayGsRunsItself(const QString &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr,
                 "pressling: the Ghostscript worker cannot be used (%s); Ghostscript runs "
                 "once per file\n",
                 why.toLocal8Bit().constData());
}

// The folder text the PDF names are built on: a folder given on the command
// line gets its "/" (the window's chooser does the same); the stored text is
// used as the window would use it. Empty when the folder does not exist.
std::optional<QString> outputFolderText(const CommandLineRequest &request, const Platform &platform)
{
    QString text = request.outputFolder;
    if (!text.isEmpty()) {
        if (!text.endsWith(u'/'))
            text += u'/';
    } else {
        text = folderTextForRun(OutputFolderSetting::read(*platform.settings));
    }
    const QString folder = text.endsWith(u'/') ? text : QFileInfo(text).absolutePath();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return text;
}

// One worker per processor this process may run on: a job given a share of
// the machine (taskset, a batch scheduler's cgroup) keeps to it.
int defaultJobs()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return std::max(1, QThread::idealThreadCount());
}

// For the benchmark: this process's own processor time and peak memory,
// children (Ghostscript, the printer) not counted.
void writeResourceReport()
{
    const QByteArray path = qgetenv("PRESSLING_RESOURCE_REPORT");
    if (path.isEmpty())
        return;
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return;
    const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
    if (FILE *file = std::fopen(path.constData(), "w")) {
        std::fprintf(file, "%ld %ld\n", cpuMs, usage.ru_maxrss);
        std::fclose(file);
    }
}

// Qt's complaints about the desktop session (no runtime folder, no display
// server features) mean nothing to a batch; its own output stays clean.
QtMessageHandler standardMessageHandler = nullptr;

void quietDesktopWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.contains(u"XDG_RUNTIME_DIR"_s))
        return;
    if (standardMessageHandler)
        standardMessageHandler(type, context, message);
}

} // namespace

int runBatchMode(int &, char **argv, const CommandLineRequest &request, const BatchEnded &onEnd)
{
    // The batch shows no window, so it needs no display. Qt gets none of the
    // user's arguments: they are all the command line's, and a path may look
    // like one of Qt's own options.
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    int qtArgc = 3;
    char *qtArgv[] = {argv[0], platformOption, offscreen, nullptr};
    standardMessageHandler = qInstallMessageHandler(quietDesktopWarnings);
    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(u"Pressling"_s);

    // Unbuffered on the descriptor itself, so a line that cannot be written
    // is known at once, with the system's reason.
    QFile standardOutput;
    standardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(&standardOutput);
    QTextStream errors(stderr);
    SystemServices services(std::make_unique<ConsoleDialogs>(errors));
    const Platform &system = services.platform();
    const auto folderText = outputFolderText(request, system);
    if (!folderText) {
        const QString why = u"the output folder %1 does not exist"_s.arg(
            request.outputFolder.isEmpty()
                ? u"stored in the settings (%1)"_s.arg(OutputFolderSetting::read(*system.settings))
                : request.outputFolder);
        errors << "pressling: " << why << Qt::endl;
        if (onEnd)
            onEnd(0, 0, QString(), why);
        return 2;
    }

    // Each worker stages its files and keeps its printer key in folders of
    // its own, so it never crosses the window, another command line or
    // another worker. The workers are child processes doing the work, so one
    // event loop drives them all.
    // The printer preferences are read once, for every worker alike.
    PrinterPreferences preferences = PrinterPreferences::read(*system.registry);
    preferences.options = request.outputOptions(preferences.options);
    // The workers are made once the list is known: one per file at most,
    // and no more than can help (each takes its time to start).
    std::vector<std::unique_ptr<PrivatePipeline>> pipelines;
    const auto makeWorkers = [&](int entries) -> std::optional<QList<ConversionStages>> {
        const WorkerCount count = workersFor(request.jobs, entries, defaultJobs());
        if (!count.note.isEmpty())
            errors << "pressling: " << count.note << Qt::endl;
        // A build system's one figure per run gains nothing from a warm
        // Ghostscript, which starts as slowly as gs itself.
        const bool warm = GsWorker::worthStarting(entries, count.workers);
        QList<ConversionStages> stages;
        for (int i = 0; i < count.workers; ++i) {
            pipelines.push_back(
                std::make_unique<PrivatePipeline>(system, preferences, sayGsRunsItself, warm));
            if (const QString notice = pipelines.back()->notice(); i == 0 && !notice.isEmpty())
                errors << "pressling: " << notice << Qt::endl;
            if (const QString why = pipelines.back()->error(); !why.isEmpty()) {
                errors << "pressling: " << why << Qt::endl;
                return std::nullopt;
            }
            stages.append(pipelines.back()->stages());
        }
        return stages;
    };
    BatchConverter converter(makeWorkers, *folderText,
                             {out, errors, bool(::isatty(STDOUT_FILENO))});

    StopSignal stop;
    QObject::connect(&stop, &StopSignal::stopRequested, &converter, [&] {
        errors << "\npressling: stopping after the current file (Ctrl+C again to quit at once)"
               << Qt::endl;
        converter.requestStop();
    });
    // Ending at once leaves the event loop; the stages, the processes they
    // started and the run's folders go as this function returns.
    // The first reason to end decides the status; the run's own end may
    // still come in the same turn of the event loop.
    std::optional<int> ended;
    const auto end = [&ended](int status) {
        if (!ended)
            ended = status;
        QCoreApplication::exit(*ended);
    };
    QObject::connect(&stop, &StopSignal::endRequested, &converter, [&](int signalNumber) {
        if (signalNumber != SIGPIPE)
            errors << "\npressling: stopped" << Qt::endl;
        end(128 + signalNumber);
    });
    // Results that cannot be written would be lost: the run ends at once, and
    // a reader that has gone ends it as SIGPIPE does, without a word.
    QObject::connect(
        &converter, &BatchConverter::outputFailed, &converter, [&](const QString &why) {
            if (StopSignal::outputClosed()) {
                end(128 + SIGPIPE);
                return;
            }
            errors << "pressling: the results cannot be written to standard output: " << why
                   << Qt::endl;
            end(2);
        });

    // The conversion starts once the event loop runs: a run that ends at
    // once (nothing to convert, a refusal) must find the loop there to leave.
    QTimer::singleShot(0, &converter,
                       [&] { QCoro::connect(converter.convert(request.paths), &converter, end); });
    const int status = QCoreApplication::exec();
    writeResourceReport();
    if (onEnd)
        onEnd(converter.converted(), converter.failed(), *folderText, QString());
    return status;
}
