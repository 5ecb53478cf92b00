// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/FakePrinters.h"

#include "platform/RuntimeError.h"

// Each ended document yields a new job that stays Printing unless onJob moves it; the job goes
// into jobs and the printer's job() description into described, both before onJob runs.
QCoro::Task<std::shared_ptr<PrintJob>> FakePrinterDevice::endDoc()
{
    auto job = std::make_shared<PrintJob>(PrintJob::State::Printing);
    jobs.push_back(job);
    described.push_back(this->job());
    if (onJob)
        onJob(*job);
    co_return job;
}

FakePrinterCollection::FakePrinterCollection(const QStringList &names)
{
    for (const QString &name : names)
        m_devices.push_back(std::make_unique<FakePrinterDevice>(name));
}

QStringList FakePrinterCollection::deviceNames()
{
    // Counts every call so a test can check how often the names were read.
    ++listings;
    QStringList names;
    for (const auto &device : m_devices)
        names.append(device->deviceName());
    return names;
}

void FakePrinterCollection::makeCurrent(int position)
{
    // Positions are zero-based; one outside the list throws and leaves current() as it was.
    if (position < 0 || position >= int(m_devices.size()))
        throw RuntimeError(QStringLiteral("Subscript out of range"));
    madeCurrent.push_back(position);
    m_current = m_devices[size_t(position)].get();
}
