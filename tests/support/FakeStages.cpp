#include "support/FakeStages.h"

#include <QCoro/QCoroSignal>

QCoro::Task<bool> FakeRasteriser::rasterise(QString inputPath, ErrorTrap &trap)
{
    inputs.append(inputPath);
    if (!gate.isOpen())
        co_await qCoro(&gate, &Gate::opened);
    if (behaviour)
        co_return co_await behaviour(inputPath, trap);
    co_return true;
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
