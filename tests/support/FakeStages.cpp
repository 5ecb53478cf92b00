// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/FakeStages.h"

#include <QCoro/QCoroSignal>
#include <utility>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<RenderedPage>> FakeRasteriser::rasterise(QString inputPath,
                                                                   ErrorTrap &trap)
{
    inputs.append(inputPath);
    // A closed gate holds the call here until open(); cancel() opens it too, so a cancelled entry
    // is never left waiting.
    if (!gate.isOpen())
        co_await qCoro(&gate, &Gate::opened);
    // Reading and clearing the flag together makes one cancel end one entry only; the next call
    // starts fresh.
    if (std::exchange(m_cancelled, false))
        co_return std::nullopt;
    if (behaviour && !co_await behaviour(inputPath, trap))
        co_return std::nullopt;
    RenderedPage page;
    // With no pagePath set, input "a.pdf" gives the page "a.pdf.jpg".
    page.path = pagePath.isEmpty() ? inputPath + u".jpg"_s : pagePath;
    page.title = inputPath;
    co_return std::optional<RenderedPage>(std::move(page));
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

QCoro::Task<PrinterStage::Outcome> FakePrinter::print(QString outputPath, RenderedPage page,
                                                      ErrorTrap &)
{
    printed.append(outputPath);
    // pages keeps each page in the same order as printed keeps its output path.
    pages.append(std::move(page));
    co_return outcome;
}
