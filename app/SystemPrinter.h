// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Printer.h"
#include "platform/SystemPrinterCollection.h"

#include <memory>

class QPainter;
class QPrinter;
class QPrinterInfo;

// A printer of the system's print service (CUPS), drawn on through Qt's
// printing: the page is decoded and painted, and ending the document hands
// it to the print service's queue.
class SystemPrinter : public Printer
{
public:
    explicit SystemPrinter(const QPrinterInfo &info);
    ~SystemPrinter() override;

    QString deviceName() const override;
    // The job is done for the program once the queue has taken it.
    QCoro::Task<std::shared_ptr<PrintJob>> endDoc() override;

protected:
    int resolution() const override;
    QSizeF drawableSize() const override;
    void drawPicture(const QByteArray &encoded, const QByteArray &format,
                     const QRectF &target) override;

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter; // while a page is open
};

// The print service's printers, for the window's printer collection.
SystemPrinterCollection::PrintService systemPrintService();
