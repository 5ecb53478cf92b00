// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/PictureHolder.h"
#include "convert/PrinterStage.h"
#include "core/Lifetime.h"
#include "keystore/PrinterPreferences.h"
#include "keystore/PrintJobDescription.h"

#include <chrono>
#include <memory>

class PrintJob;
class Printer;
class PrinterCollection;
class RegistryStore;

// The PDF printer "Quillmark PDF Writer" as a stage of the conversion run.
// The handshake records in the per-user store where the next PDF goes; the
// print stage paints the rasteriser's page over the printer's whole page,
// hands it over with its facts and the run's preferences as one job, and
// waits until the printer has written the PDF.
class PdfPrinterStage : public PrinterStage
{
public:
    struct Parts
    {
        RegistryStore &registry;
        PrinterCollection &printers;
        // The run's printer preferences, read once when it started: every
        // page of the run is laid out by them.
        PrinterPreferences preferences = {};
    };

    static constexpr std::chrono::milliseconds DefaultJobTimeout{std::chrono::seconds(120)};

    explicit PdfPrinterStage(Parts parts);
    ~PdfPrinterStage() override;

    QString folderTextForRun(QString folderText) const override;
    QString checkOutputFolder(QString folderText) const override;
    QCoro::Task<> handshake(QString outputPath, ErrorTrap &trap) override;
    QCoro::Task<Outcome> print(QString outputPath, RenderedPage page, ErrorTrap &trap) override;
    void cancel() override;

    // How long a job may take before its entry is given up.
    void setJobTimeout(std::chrono::milliseconds timeout) { m_jobTimeout = timeout; }

    const PictureHolder &picture() const { return m_picture; }

private:
    // The output folder is held from the run's first entry on: each PDF
    // goes into that folder (the printer is told which it is), and a folder
    // moved or replaced meanwhile fails the entries that remain.
    void holdFolder(const QString &folder) const;
    void releaseFolder() const;
    // "" while the folder held is still at its path; otherwise why not.
    QString whyFolderLost() const;

    bool selectPdfWriter();
    Outcome abandon(const RenderedPage &page);
    QCoro::Task<Outcome> waitForPdf(QString outputPath, std::shared_ptr<PrintJob> job,
                                    ErrorTrap &trap);

    Parts m_parts;
    PictureHolder m_picture;
    // The output path both handshake values were recorded for; a job printed
    // after a failed handshake would go to an earlier entry's file.
    QString m_recorded;
    std::chrono::milliseconds m_jobTimeout = DefaultJobTimeout;
    std::shared_ptr<PrintJob> m_job; // the job being waited for
    bool m_cancelled = false;
    // Made afresh for each run, when the run's output folder is checked.
    mutable int m_folderFd = -1;
    mutable QString m_folderPath;
    mutable std::optional<PrintJobDescription::Folder> m_folder;
    Lifetime m_lifetime;
};
