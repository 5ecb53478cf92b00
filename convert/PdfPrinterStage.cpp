// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PdfPrinterStage.h"

#include "convert/ConversionSteps.h"
#include "convert/OutputFolderCheck.h"
#include "convert/StagingFolder.h"
#include "core/ErrorTrap.h"
#include "keystore/PdfWriterKey.h"
#include "platform/FileOps.h"
#include "platform/Printer.h"
#include "platform/PrinterCollection.h"
#include "platform/PrintJob.h"
#include "platform/RegistryKey.h"
#include "platform/RuntimeError.h"

#include <fcntl.h>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Gives the window a turn: pending events run before the stage goes on.
QCoro::Task<> letEventsRun()
{
    co_await QCoro::sleepFor(0ms);
}

// Ends the document; a job the printer refused at once is a failure of this step.
QCoro::Task<std::shared_ptr<PrintJob>> endDocument(Printer *printer)
{
    auto job = co_await printer->endDoc();
    if (job->state() == PrintJob::State::Failed)
        throw RuntimeError(job->message());
    co_return job;
}

// The entry's job as the printer program takes it: the page's facts, on the
// run's paper and with the run's options, never the key's of the moment.
PrintJobDescription jobOf(const RenderedPage &page, const PrinterPreferences &preferences)
{
    PrintJobDescription job;
    job.paperName = preferences.paperName;
    job.paperPoints = preferences.paperPoints;
    job.options = preferences.options;
    job.figure = page.figurePoints;
    job.title = page.title;
    job.creator = page.creator;
    job.kind = page.kind;
    job.colour = page.colour;
    return job;
}

} // namespace

PdfPrinterStage::PdfPrinterStage(Parts parts) : m_parts(std::move(parts)) {}

PdfPrinterStage::~PdfPrinterStage()
{
    releaseFolder();
}

void PdfPrinterStage::holdFolder(const QString &folder) const
{
    releaseFolder();
    m_folderPath = folder;
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat status = {};
    if (m_folderFd >= 0 && ::fstat(m_folderFd, &status) == 0)
        m_folder = PrintJobDescription::Folder{quint64(status.st_dev), quint64(status.st_ino)};
}

void PdfPrinterStage::releaseFolder() const
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    m_folderPath.clear();
    m_folder.reset();
}

QString PdfPrinterStage::whyFolderLost() const
{
    if (!m_folder)
        return {};
    struct stat status = {};
    const QString shown = QDir::toNativeSeparators(m_folderPath);
    if (::stat(QFile::encodeName(m_folderPath).constData(), &status) != 0)
        return u"The output folder %1 was removed during the run."_s.arg(shown);
    if (quint64(status.st_dev) != m_folder->device || quint64(status.st_ino) != m_folder->inode)
        return u"The output folder %1 was moved or replaced during the run."_s.arg(shown);
    return {};
}

void PdfPrinterStage::cancel()
{
    m_cancelled = true;
    if (m_job)
        Q_EMIT m_job->stateChanged(); // wakes the wait, which then lets the job go
}

QString PdfPrinterStage::folderTextForRun(QString folderText) const
{
    return ::folderTextForRun(folderText);
}

QString PdfPrinterStage::checkOutputFolder(QString folderText) const
{
    // A new run: its folder is held from its first entry.
    releaseFolder();
    return whyOutputFolderUnusable(folderText);
}

QCoro::Task<> PdfPrinterStage::handshake(QString outputPath, ErrorTrap &trap)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    m_recorded.clear();
    const QString folder = QFileInfo(outputPath).path();
    if (m_folderPath != folder)
        holdFolder(folder);
    if (const QString lost = whyFolderLost(); !lost.isEmpty()) {
        co_await trap.fail(ConvertStep::RecordOutputFile, lost);
        co_return;
    }
    const auto check = [](const std::optional<QString> &failure) {
        if (failure)
            throw RuntimeError(*failure);
    };

    RegistryKey key;
    if (!co_await trap.step(ConvertStep::OpenWriterKey, [&] {
            key = RegistryKey::openOrCreate(m_parts.registry, PdfWriterKey::KeyPath);
            if (!key.isOpen())
                throw RuntimeError(key.failure());
        }))
        co_return;
    // Both values are written even when the first fails, each failure
    // reported; the path counts as recorded only when both were.
    bool written = co_await trap.step(ConvertStep::RecordOutputFile, [&] {
        check(key.setText(PdfWriterKey::OutputFile, outputPath));
    });
    written = co_await trap.step(ConvertStep::RecordBypassSaveAs, [&] {
        check(key.setText(PdfWriterKey::BypassSaveAs, u"1"_s));
    }) && written;
    key.close();
    if (!trap.ended() && written)
        m_recorded = outputPath;
}

bool PdfPrinterStage::selectPdfWriter()
{
    const QStringList names = m_parts.printers.deviceNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == PdfWriterKey::DeviceName) {
            m_parts.printers.makeCurrent(int(i));
            return true;
        }
    }
    return false;
}

PrinterStage::Outcome PdfPrinterStage::abandon(const RenderedPage &page)
{
    // The page goes with its entry: left behind, it would be printed under
    // the next entry's name should that entry's script make none.
    DeleteFileQuietly(page.path);
    DeleteFileQuietly(QFileInfo(page.path).path() + u'/' + StagingFolder::JobNoteName);
    return Outcome::Failed;
}

QCoro::Task<PrinterStage::Outcome> PdfPrinterStage::print(QString outputPath, RenderedPage page,
                                                          ErrorTrap &trap)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    m_cancelled = false;
    const QString image = page.path;
    bool present = false;
    co_await trap.step(ConvertStep::FindPage, [&] { present = FileExists(image); });
    if (trap.ended())
        co_return Outcome::Failed;
    if (!present)
        co_return Outcome::NoImage;
    if (m_recorded != outputPath) // the handshake's failure has been reported
        co_return abandon(page);
    bool found = false;
    if (!co_await trap.step(ConvertStep::SelectPdfWriter, [&] { found = selectPdfWriter(); }))
        co_return trap.ended() ? Outcome::Failed : abandon(page);
    if (!found) {
        co_await trap.fail(ConvertStep::PdfWriterMissing,
                           u"The printer \"%1\" is not installed."_s.arg(PdfWriterKey::DeviceName));
        co_return trap.ended() ? Outcome::Failed : abandon(page);
    }

    // A step that succeeds does not wait, so the stage is still there when the
    // next one starts; only the hand-over of the job waits.
    Printer *printer = m_parts.printers.current();
    std::optional<std::shared_ptr<PrintJob>> job;
    const QString note = QFileInfo(image).path() + u'/' + StagingFolder::JobNoteName;
    const auto load = [&] {
        m_picture.loadPicture(image);
        PrintJobDescription described = jobOf(page, m_parts.preferences);
        described.folder = m_folder;
        printer->setJob(described);
    };
    const auto usePixels = [&] { printer->setScaleMode(Printer::ScaleMode::Pixels); };
    const auto paint = [&] {
        printer->paintPicture(m_picture.pictureBytes(), m_picture.pictureFormat(),
                              QRectF(m_picture.scaleLeft(), m_picture.scaleTop(),
                                     printer->scaleWidth(), printer->scaleHeight()));
    };
    const bool painted = co_await trap.step(ConvertStep::LoadPage, load) &&
                         co_await trap.step(ConvertStep::SetPixelScale, usePixels) &&
                         co_await trap.step(ConvertStep::PaintPage, paint);
    if (painted)
        job = co_await trap.await(ConvertStep::EndDocument, endDocument(printer));
    if (!job)
        co_return trap.ended() ? Outcome::Failed : abandon(page);

    // The window is given two turns before the image goes.
    co_await letEventsRun();
    co_await letEventsRun();
    co_await trap.step(ConvertStep::DeletePage, [&] {
        DeleteFileQuietly(image);
        DeleteFileQuietly(note);
    });
    if (trap.ended() || m_cancelled)
        co_return Outcome::Failed;
    co_return co_await waitForPdf(outputPath, std::move(*job), trap);
}

QCoro::Task<PrinterStage::Outcome>
PdfPrinterStage::waitForPdf(QString outputPath, std::shared_ptr<PrintJob> job, ErrorTrap &trap)
{
    const auto timeout = m_jobTimeout;
    // The job's end is the sign, not a file at the output path: a PDF from an
    // earlier run may stand there until the printer replaces it.
    const QDeadlineTimer deadline(timeout);
    m_job = job;
    while (!job->isFinished() && !deadline.hasExpired() && !m_cancelled) {
        co_await qCoro(job.get(), &PrintJob::stateChanged,
                       std::chrono::milliseconds(deadline.remainingTime()));
        if (trap.ended())
            co_return Outcome::Failed;
    }
    m_job.reset();
    if (m_cancelled)
        co_return Outcome::Failed; // the job goes with `job`, leaving any earlier PDF as it was

    QString failure;
    if (!job->isFinished()) {
        failure = u"The printer \"%1\" did not finish %2 within %3 seconds."_s.arg(
            PdfWriterKey::DeviceName, outputPath,
            QString::number(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
    } else if (job->state() == PrintJob::State::Failed) {
        failure = job->message();
    } else if (const QString lost = whyFolderLost(); !lost.isEmpty()) {
        // Written into the folder held, which is no longer where it was.
        failure = lost;
    } else if (!QFileInfo::exists(outputPath)) {
        // Any file counts here, a hidden one too: "/in/.chart.eps" makes "/out/.chart.pdf".
        failure = u"The printer \"%1\" finished the job but wrote no file at %2."_s.arg(
            PdfWriterKey::DeviceName, outputPath);
    }
    // A job still at work is stopped before the report waits for the user.
    job.reset();
    if (failure.isEmpty())
        co_return Outcome::Printed;
    co_await trap.fail(ConvertStep::AwaitPdf, failure);
    co_return Outcome::Failed;
}
