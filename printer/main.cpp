// SPDX-License-Identifier: GPL-3.0-or-later
// quillmark-pdf-writer: the virtual printer "Quillmark PDF Writer". Each run
// prints one job, an image or a PDF page on one page, into a PDF file, or
// shows the printer's preferences; see JobRequest's usage text for the
// command line, the values it reads and its exit status.

#include "JobRequest.h"
#include "PdfPage.h"
#include "platform/keystore/Display.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/PdfWriterOptions.h"
#include "platform/keystore/UserFolders.h"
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

// "WIDTH HEIGHT" in points, each above 0; nothing otherwise.
std::optional<QSizeF> figureSize(const QString &text)
{
    const QStringList numbers = text.split(u' ', Qt::SkipEmptyParts);
    if (numbers.size() != 2)
        return std::nullopt;
    bool wide = false, high = false;
    const QSizeF size(numbers[0].toDouble(&wide), numbers[1].toDouble(&high));
    if (!wide || !high || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    return size;
}

// A lack of memory within the program's bound is said as such, not as the
// library's name for it.
QString reasonOf(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return u"memory limit reached"_s;
    return QString::fromLocal8Bit(e.what());
}

// Reads the job, lays out its page and publishes the PDF at `target`.
int printJob(const JobRequest &request, const QString &target, QSize paper,
             std::optional<QSizeF> figure, const PageMetadata &metadata,
             const PdfWriterOptions &options, pid_t sender)
{
    QFile job(request.imagePath);
    if (!job.open(QIODevice::ReadOnly))
        return say(u"cannot read the image %1: %2"_s.arg(request.imagePath, job.errorString()),
                   JobFailed);
    const QByteArray jobFile = job.readAll();

    PageSetup setup;
    setup.fitToFigure = options.page == PdfWriterOptions::Page::Figure;
    setup.resolution = options.resolution;
    // Whole points, as the rasterising script and Ghostscript measure paper.
    setup.paper = QSizeF(paper);
    setup.rect = request.rect;
    setup.figure = figure;
    std::optional<PdfPage> page;
    try {
        page.emplace(jobFile, setup, metadata);
    } catch (const std::exception &e) {
        return say(u"%1: %2"_s.arg(request.imagePath, reasonOf(e)), JobFailed);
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
        });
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
    const QSize paper = PaperSize::forPdfWriter(store);
    const PdfWriterOptions options = PdfWriterOptions::read(store);
    const std::optional<QSizeF> figure = figureSize(
        store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::JobSize).value_or(QString()));
    PageMetadata metadata;
    metadata.title =
        store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::JobTitle).value_or(QString());
    metadata.creator =
        store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::JobCreator).value_or(QString());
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
        return printJob(*request, target, paper, figure, metadata, options, sender);
    } catch (const std::bad_alloc &) {
        return say(u"memory limit reached"_s, JobFailed);
    }
}
