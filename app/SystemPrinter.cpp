// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SystemPrinter.h"

#include "platform/PrintJob.h"
#include "platform/RuntimeError.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

SystemPrinter::SystemPrinter(const QPrinterInfo &info)
    : m_printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution))
{}

SystemPrinter::~SystemPrinter()
{
    // A page still open is abandoned rather than printed half-drawn.
    if (m_painter) {
        // Aborting before ending the painter keeps end() from handing the partial page to the
        // queue.
        m_printer->abort();
        m_painter->end();
    }
}

QString SystemPrinter::deviceName() const
{
    return m_printer->printerName();
}

int SystemPrinter::resolution() const
{
    return m_printer->resolution();
}

QSizeF SystemPrinter::drawableSize() const
{
    return QSizeF(m_printer->width(), m_printer->height());
}

void SystemPrinter::drawPicture(const QByteArray &encoded, const QByteArray &format,
                                const QRectF &target)
{
    // With no format given, Qt guesses the image type from the data itself.
    const QImage image = QImage::fromData(encoded, format.isEmpty() ? nullptr : format.constData());
    if (image.isNull())
        throw RuntimeError(u"Invalid picture"_s);
    // The job starts only with the first picture. Later pictures reuse the same painter, so they
    // all go onto one job.
    if (!m_painter) {
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(m_printer.get()))
            throw RuntimeError(u"The printer \"%1\" cannot start a job."_s.arg(deviceName()));
        m_painter = std::move(painter);
    }
    m_painter->drawImage(target, image);
}

QCoro::Task<std::shared_ptr<PrintJob>> SystemPrinter::endDoc()
{
    if (!m_painter)
        throw RuntimeError(u"There is nothing on the page to print."_s);
    // end() returns false when the device could not finish the job. The painter is dropped either
    // way, so the next picture starts a new job and the destructor finds nothing to abort.
    const bool handedOver = m_painter->end();
    m_painter.reset();
    if (!handedOver)
        throw RuntimeError(u"The printer \"%1\" refused the job."_s.arg(deviceName()));
    // The result is Done as soon as the queue has accepted the job. Printing itself is not waited
    // for.
    co_return std::make_shared<PrintJob>(PrintJob::State::Done);
}

SystemPrinterCollection::PrintService systemPrintService()
{
    // The first function lists the printer names, and the second builds a printer for one of those
    // names.
    return {[] { return QPrinterInfo::availablePrinterNames(); },
            [](const QString &name) -> std::unique_ptr<Printer> {
                return std::make_unique<SystemPrinter>(QPrinterInfo::printerInfo(name));
            }};
}
