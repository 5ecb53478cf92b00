// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/EntryConverter.h"

#include "convert/ConversionSteps.h"
#include "convert/OutputName.h"
#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
#include "core/ErrorTrap.h"
#include "core/StopToken.h"

#include <utility>

using namespace Qt::StringLiterals;

EntryConverter::EntryConverter(RasteriserStage &rasteriser, PrinterStage &printer)
    : m_rasteriser(rasteriser), m_printer(printer)
{}

QString EntryConverter::beginRun()
{
    return m_rasteriser.beginRun();
}

void EntryConverter::endRun()
{
    m_rasteriser.endRun();
}

EntryConverter::~EntryConverter()
{
    QObject::disconnect(m_stopHeard);
}

void EntryConverter::stopWorkingStage()
{
    // Only the stage that is working is told: an idle one has no entry to
    // give up and must not carry the cancel over to a later entry.
    switch (std::exchange(m_working, Working::Nothing)) {
    case Working::Rasteriser:
        m_rasteriser.cancel();
        break;
    case Working::Printer:
        m_printer.cancel();
        break;
    case Working::Nothing:
        break;
    }
}

QCoro::Task<EntryResult> EntryConverter::convert(ListedEntry entry, QString outputFolderText,
                                                 ErrorTrap &trap, const StopToken &stop)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    const QString inputPath = entry.path;
    EntryResult result;
    result.entry = entry.id;
    result.inputPath = inputPath;
    m_working = Working::Nothing;
    QObject::disconnect(m_stopHeard);
    m_stopHeard =
        QObject::connect(&stop, &StopToken::stoppedNow, &stop, [this] { stopWorkingStage(); });

    // A run whose folders have gone stages nothing more; each entry says why.
    const QString lost = m_rasteriser.whyFoldersLost();
    if (!lost.isEmpty()) {
        co_await trap.fail(ConvertStep::ClearStagingFolder, lost);
        if (trap.ended())
            co_return result;
    }
    // A name without "." has no base name: the entry is reported and
    // abandoned, since there is no PDF path to hand to the printer.
    if (lost.isEmpty() && co_await trap.step(ConvertStep::MakeOutputPath, [&] {
            result.outputPath = outputPathFor(outputFolderText, inputPath);
        })) {
        // A stage may wake after its owner has gone: the next one is entered
        // only while the entry still has its owner, and not after a cancel.
        co_await m_printer.handshake(result.outputPath, trap);
        if (trap.ended())
            co_return result;
        std::optional<RenderedPage> page;
        if (!stop.stoppingNow()) {
            m_working = Working::Rasteriser;
            page = co_await m_rasteriser.rasterise(inputPath, trap);
            if (trap.ended())
                co_return result;
            m_working = Working::Nothing;
        }
        if (page && !stop.stoppingNow()) {
            m_working = Working::Printer;
            const auto outcome = co_await m_printer.print(result.outputPath, *page, trap);
            if (trap.ended())
                co_return result;
            m_working = Working::Nothing;
            result.converted = outcome == PrinterStage::Outcome::Printed && trap.failures().empty();
            if (outcome == PrinterStage::Outcome::NoImage)
                page.reset();
        }
        if (!page && !stop.stoppingNow() && trap.failures().empty()) {
            result.reason = m_rasteriser.whyNoImage().isEmpty()
                                ? u"The rasterising script made no image."_s
                                : m_rasteriser.whyNoImage();
        }
    }
    if (const auto &failures = trap.failures(); !failures.empty()) {
        result.failedStep = failures.front().step;
        result.reason = failures.front().description;
    }
    if (!result.converted && result.reason.isEmpty())
        result.reason = stop.stoppingNow() ? u"Stopped."_s : u"No PDF was made."_s;
    QObject::disconnect(m_stopHeard);
    co_return result;
}
