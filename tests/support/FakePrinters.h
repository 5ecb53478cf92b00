// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Printer.h"
#include "platform/PrinterCollection.h"
#include "platform/PrintJob.h"

#include <functional>
#include <memory>
#include <QStringList>
#include <vector>

// A printer that keeps what was painted on it and hands out jobs the test
// moves on itself.
class FakePrinterDevice : public Printer
{
public:
    struct Painted
    {
        QByteArray encoded;
        QByteArray format;
        QRectF target; // device pixels
    };

    explicit FakePrinterDevice(QString name, QSizeF pixels = {2480, 3508}, int dpi = 300)
        : m_name(std::move(name)), m_pixels(pixels), m_dpi(dpi)
    {}

    QString deviceName() const override { return m_name; }
    QCoro::Task<std::shared_ptr<PrintJob>> endDoc() override;

    std::vector<Painted> painted;
    std::vector<std::shared_ptr<PrintJob>> jobs;
    // The job's facts as each document ended (setJob).
    std::vector<PrintJobDescription> described;
    // Decides how each job goes once it is handed over; by default it stays
    // Printing until the test moves it.
    std::function<void(PrintJob &)> onJob;

protected:
    int resolution() const override { return m_dpi; }
    QSizeF drawableSize() const override { return m_pixels; }
    void drawPicture(const QByteArray &encoded, const QByteArray &format,
                     const QRectF &target) override
    {
        painted.push_back({encoded, format, target});
    }

private:
    QString m_name;
    QSizeF m_pixels;
    int m_dpi;
};

// A fixed list of printers; each one is a FakePrinterDevice the test can
// look at after a run.
class FakePrinterCollection : public PrinterCollection
{
public:
    explicit FakePrinterCollection(const QStringList &names);

    QStringList deviceNames() override;
    void makeCurrent(int position) override;
    Printer *current() override { return m_current; }

    FakePrinterDevice &device(int position) { return *m_devices.at(size_t(position)); }

    int listings = 0;
    std::vector<int> madeCurrent;

private:
    std::vector<std::unique_ptr<FakePrinterDevice>> m_devices;
    FakePrinterDevice *m_current = nullptr;
};
