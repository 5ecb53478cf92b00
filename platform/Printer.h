// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PrintJobDescription.h"

#include <memory>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <utility>

class PrintJob;

// A printer the program can draw a page on: the page is measured in the
// printer's scale units, a picture is painted into a rectangle of the page,
// and ending the document hands the page over as one job.
class Printer
{
public:
    // The units the page is measured in.
    enum class ScaleMode
    {
        Twips = 1,  // 1/1440 inch, the initial mode
        Pixels = 3, // the printer's own device pixels
    };

    virtual ~Printer() = default;

    virtual QString deviceName() const = 0;

    // The facts of the next document's job: the run's paper and options, the
    // title, the creator and what the page is. The virtual printer lays its
    // page out on that paper and hands the facts on with the page; a system
    // printer has paper of its own and ignores them.
    void setJob(PrintJobDescription job) { m_job = std::move(job); }

    ScaleMode scaleMode() const { return m_scaleMode; }
    // Throws RuntimeError for a mode other than Twips or Pixels.
    void setScaleMode(ScaleMode mode);

    // The drawable area of the page in the current scale units.
    double scaleWidth() const;
    double scaleHeight() const;

    // Paints an encoded picture (the bytes of a JPEG, PNG, ... file and its
    // format name) stretched over `target`, given in scale units. Throws
    // RuntimeError when the printer cannot take the picture.
    void paintPicture(const QByteArray &encoded, const QByteArray &format, const QRectF &target);

    // Ends the page and hands it to the printer as one job. Resumes once the
    // printer has taken the job (or has refused it: then the job has failed);
    // throws RuntimeError when there is no page to hand over.
    virtual QCoro::Task<std::shared_ptr<PrintJob>> endDoc() = 0;

protected:
    const PrintJobDescription &job() const { return m_job; }
    // Device pixels per inch.
    virtual int resolution() const = 0;
    // The drawable area in device pixels.
    virtual QSizeF drawableSize() const = 0;
    // `target` is in device pixels.
    virtual void drawPicture(const QByteArray &encoded, const QByteArray &format,
                             const QRectF &target) = 0;

private:
    double unitsPerPixel() const;

    ScaleMode m_scaleMode = ScaleMode::Twips;
    PrintJobDescription m_job;
};
