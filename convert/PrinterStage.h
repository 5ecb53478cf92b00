// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/RenderedPage.h"

#include <QCoro/QCoroTask>
#include <QString>

class ErrorTrap;

// Hands the page image to the PDF printer: the handshake (the conversion's
// steps 128 to 136, ConvertStep) before the entry is rasterised, the print
// and the wait for the PDF (steps 170 to 192) after.
class PrinterStage
{
public:
    enum class Outcome
    {
        Printed, // the PDF stands at the output path
        NoImage, // the rasteriser left no image: nothing printed, nothing said
        Failed,  // reported through the trap
    };

    virtual ~PrinterStage() = default;

    // The folder text as the run uses it (see folderTextForRun).
    virtual QString folderTextForRun(QString folderText) const { return folderText; }

    // Asked once before a run: "" when the PDFs can go where the output
    // folder text sends them, otherwise why they cannot.
    virtual QString checkOutputFolder(QString folderText) const
    {
        (void)folderText;
        return {};
    }

    virtual QCoro::Task<> handshake(QString outputPath, ErrorTrap &trap) = 0;
    // Prints the entry's `page` into the PDF at `outputPath`, which the
    // handshake recorded, and waits until the printer has published it.
    virtual QCoro::Task<Outcome> print(QString outputPath, RenderedPage page, ErrorTrap &trap) = 0;

    // Gives up the entry being printed at once: the job is stopped, the image
    // removed, and an earlier file at the output path left as it was. The
    // print() in progress then returns Failed without a report.
    virtual void cancel() {}
};
