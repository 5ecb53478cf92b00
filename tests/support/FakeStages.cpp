// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/FakeStages.h"

#include <QCoro/QCoroSignal>
#include <utility>

QCoro::Task<bool> FakeRasteriser::rasterise(QString inputPath, ErrorTrap &trap)
{
    inputs.append(inputPath);
    if (!gate.isOpen())
        co_await qCoro(&gate, &Gate::opened);
    if (std::exchange(m_cancelled, false))
        co_return false;
    if (behaviour)
        co_return co_await behaviour(inputPath, trap);
    co_return true;
}

void FakeRasteriser::cancel()
{
    ++cancels;
    m_cancelled = true;
    gate.open();
}

QCoro::Task<> FakePrinter::handshake(QString outputPath, ErrorTrap &)
{
    handshakes.append(outputPath);
    co_return;
}

QCoro::Task<PrinterStage::Outcome> FakePrinter::print(QString outputPath, ErrorTrap &)
{
    printed.append(outputPath);
    co_return outcome;
}
