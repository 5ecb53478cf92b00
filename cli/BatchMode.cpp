#include "cli/BatchMode.h"

#include "cli/BatchConverter.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "cli/StopSignal.h"
#include "convert/ConversionPipeline.h"
#include "convert/PrivateRun.h"
#include "core/StartupRoutines.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/SettingsStore.h"
#include "platform/SystemPrinterCollection.h"
#include "platform/SystemServices.h"

#include <cstdio>
#include <optional>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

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
        text = platform.settings->ReadSetting(u"Quillmark"_s, u"Pressling"_s, u"Output Folder"_s,
                                              DefaultOutputFolder());
    }
    const QString folder = text.endsWith(u'/') ? text : QFileInfo(text).absolutePath();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return text;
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

int runBatchMode(int &argc, char **argv, const CommandLineRequest &request)
{
    // The batch shows no window, so it needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    standardMessageHandler = qInstallMessageHandler(quietDesktopWarnings);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"Pressling"_s);

    QTextStream out(stdout);
    QTextStream errors(stderr);
    SystemServices services(std::make_unique<ConsoleDialogs>(errors));
    const Platform &system = services.platform();
    const auto folderText = outputFolderText(request, system);
    if (!folderText) {
        errors << "pressling: the output folder "
               << (request.outputFolder.isEmpty() ? u"stored in the settings"_s
                                                  : request.outputFolder)
               << " does not exist" << Qt::endl;
        return 2;
    }

    // The run stages its files and keeps its printer key in folders of its
    // own, so it never crosses the window or another command line.
    const PrivateRun run(*system.registry,
                         request.outputOptions(PdfWriterOptions::read(*system.registry)));
    if (!run.error().isEmpty()) {
        errors << "pressling: " << run.error() << Qt::endl;
        return 1;
    }
    IniRegistryStore key(run.keyFolder());
    SystemPrinterCollection printers(system.applicationFolder, key);
    printers.setKeyFolder(run.keyFolder());
    Platform platform = system;
    platform.registry = &key;
    platform.printers = &printers;

    ConversionPipeline pipeline(platform, {run.stagingFolder(), run.keyFolder()});
    BatchConverter converter(pipeline.stages(), *folderText,
                             {out, errors, bool(::isatty(STDOUT_FILENO))});
    pipeline.attachWindow(converter.window());

    StopSignal stop;
    QObject::connect(&stop, &StopSignal::stopRequested, &converter, [&] {
        errors << "\npressling: stopping after the current file (Ctrl+C again to quit at once)"
               << Qt::endl;
        converter.requestStop();
    });
    // Ending at once leaves the event loop; the stages, the processes they
    // started and the run's folders go as this function returns.
    QObject::connect(&stop, &StopSignal::endRequested, &converter, [&](int signalNumber) {
        errors << "\npressling: stopped" << Qt::endl;
        QCoreApplication::exit(128 + signalNumber);
    });

    // The conversion starts once the event loop runs: a run that ends at
    // once (nothing to convert, a refusal) must find the loop there to leave.
    QTimer::singleShot(0, &converter, [&] {
        QCoro::connect(converter.convert(request.paths), &converter,
                       [](int status) { QCoreApplication::exit(status); });
    });
    const int status = QCoreApplication::exec();
    writeResourceReport();
    return status;
}
