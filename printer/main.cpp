// SPDX-License-Identifier: GPL-3.0-or-later
// quillmark-pdf-writer: the virtual printer "Quillmark PDF Writer". Each run
// prints one job, read whole from standard input (PrintJobDescription), an
// image or a PDF page on one page, into a PDF file, or shows the printer's
// preferences; see JobRequest's usage text for the command line, the job's
// format, the values it reads and its exit status.

#include "JobRequest.h"
#include "keystore/Display.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PaperSize.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PdfWriterOptions.h"
#include "keystore/PrintJobDescription.h"
#include "keystore/UserFolders.h"
#include "PdfPage.h"
#include "PrinterWindows.h"
#include "PublishFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

enum ExitStatus
{
    Written = 0,
    JobFailed = 1,
    BadCommandLine = 2,
    Cancelled = 3,
};

int say(const QString &message, int status)
{
    std::fputs(qPrintable(u"quillmark-pdf-writer: "_s + message + u'\n'), stderr);
    return status;
}

int showPreferences(int &argc, char *argv[])
{
    if (!displayAvailable())
        return say(u"no display to show the preferences on"_s, JobFailed);
    try {
        const auto application = PrinterWindows::application(argc, argv);
        PrinterWindows::showPreferences();
    } catch (const std::exception &e) {
        return say(QString::fromLocal8Bit(e.what()), JobFailed);
    }
    return Written;
}

// A lack of memory within the program's bound is said as such, not as the
// library's name for it.
QString reasonOf(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return u"memory limit reached"_s;
    return QString::fromLocal8Bit(e.what());
}

// The whole of standard input, the job.
std::optional<QByteArray> readStandardInput(QString *error)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        *error = input.errorString();
        return std::nullopt;
    }
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        *error = input.errorString();
        return std::nullopt;
    }
    return bytes;
}

// The job on standard input, or one made by hand from `request`'s file and
// the preferences in the printer's key.
std::optional<PrintJobDescription> readJob(const JobRequest &request, const RegistryStore &store,
                                           QString *error)
{
    if (request.imagePath.isEmpty()) {
        auto bytes = readStandardInput(error);
        if (!bytes) {
            *error = u"cannot read the job: "_s + *error;
            return std::nullopt;
        }
        auto job = PrintJobDescription::parse(std::move(*bytes), error);
        if (!job)
            *error = u"cannot read the job: "_s + *error;
        return job;
    }
    QFile file(request.imagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read the image %1: %2"_s.arg(request.imagePath, file.errorString());
        return std::nullopt;
    }
    PrintJobDescription job;
    job.paperName = PaperSize::nameForPdfWriter(store);
    job.paperPoints = PaperSize::forPdfWriter(store);
    job.options = PdfWriterOptions::read(store);
    job.rect = request.rect;
    job.page = file.readAll();
    return job;
}

// Lays out the job's page and publishes the PDF at `target`; `source` names
// the page in a complaint.
int printJob(const PrintJobDescription &job, bool drawnForPage, const QString &source,
             const QString &target, const PageMetadata &metadata, pid_t sender)
{
    PageSetup setup;
    setup.fitToFigure = job.options.page == PdfWriterOptions::Page::Figure;
    setup.resolution = job.options.resolution;
    // Whole points, as the rasterising script and Ghostscript measure paper.
    setup.paper = QSizeF(job.paperPoints);
    setup.rect = job.rect;
    setup.figure = job.figure;
    // A page sent whole was drawn for the job; an image file named on the
    // command line is the user's own.
    setup.drawnForPage = drawnForPage;
    std::optional<PdfPage> page;
    try {
        page.emplace(job.page, setup, metadata);
    } catch (const std::exception &e) {
        return say(u"%1: %2"_s.arg(source, reasonOf(e)), JobFailed);
    }
    const QString failure = publishFile(
        target,
        [&page](int fd) {
            try {
                page->write(fd);
            } catch (const std::exception &e) {
                return reasonOf(e);
            }
            return QString();
        },
        [sender] {
            return ::getppid() == sender ? QString() : u"the program that sent the job has ended"_s;
        },
        job.folder);
    if (!failure.isEmpty())
        return say(failure, JobFailed);
    return Written;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    QString error;
    const auto request = JobRequest::parse(arguments, &error);
    if (!request)
        return say(error + u" (see --help)"_s, BadCommandLine);
    if (request->helpWanted) {
        std::fputs(qPrintable(JobRequest::usage()), stdout);
        return Written;
    }
    // The key lives under the home folder unless the sender named a folder
    // of its own for it.
    if (const QString why = UserFolders::missingHomeReason();
        qEnvironmentVariableIsEmpty(IniRegistryStore::RootVariable) && !why.isEmpty())
        return say(why, JobFailed);
    if (request->preferencesWanted)
        return showPreferences(argc, argv);

    // The program that sent the job; a job whose sender has gone is not
    // published (Pressling also has it killed then, see ChildGroups).
    const pid_t sender = ::getppid();

    // The job is taken now: a later handshake cannot send it elsewhere.
    const IniRegistryStore store;
    const QString outputFile =
        store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::OutputFile).value_or(QString());
    const bool bypassSaveAs =
        store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::BypassSaveAs) == u"1"_s;
    QString why;
    const std::optional<PrintJobDescription> job = readJob(*request, store, &why);
    if (!job)
        return say(why, JobFailed);
    PageMetadata metadata;
    metadata.title = job->title;
    metadata.creator = job->creator;
    metadata.created = PageMetadata::creationTime(qgetenv("SOURCE_DATE_EPOCH"));

    QString target = outputFile;
    std::unique_ptr<QCoreApplication> application;
    if (bypassSaveAs) {
        if (target.isEmpty())
            return say(u"no output file is set under %1"_s.arg(PdfWriterKey::KeyPath), JobFailed);
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (!displayAvailable())
            return say(u"no display to ask where the PDF goes"_s, JobFailed);
        try {
            application = PrinterWindows::application(argc, argv);
            target = PrinterWindows::askWhereToSave(outputFile);
        } catch (const std::exception &e) {
            return say(QString::fromLocal8Bit(e.what()), JobFailed);
        }
        if (target.isEmpty())
            return say(u"the job was cancelled; no PDF was written"_s, Cancelled);
    }

    if (metadata.title.isEmpty())
        metadata.title = QFileInfo(target).completeBaseName();
    try {
        const QString source =
            request->imagePath.isEmpty() ? u"the job's page"_s : request->imagePath;
        return printJob(*job, request->imagePath.isEmpty(), source, target, metadata, sender);
    } catch (const std::bad_alloc &) {
        return say(u"memory limit reached"_s, JobFailed);
    }
}
