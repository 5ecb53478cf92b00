// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/BatchWorker.h"

#include "convert/ConversionSteps.h"
#include "core/ErrorTrap.h"

BatchWorker::BatchWorker(ConversionStages stages, QString outputFolderText)
    : m_converter(*stages.rasteriser, *stages.printer),
      m_outputFolderText(std::move(outputFolderText))
{}

BatchWorker::~BatchWorker()
{
    end();
}

QString BatchWorker::begin()
{
    const QString refusal = m_converter.beginRun();
    m_begun = refusal.isEmpty();
    return refusal;
}

void BatchWorker::end()
{
    if (m_begun)
        m_converter.endRun();
    m_begun = false;
}

QCoro::Task<EntryResult> BatchWorker::convert(int position, ListedEntry entry,
                                              const StopToken &stop)
{
    // The steps carry the window's location, so a failed line names the
    // same step the window's error box would.
    ErrorTrap trap = ErrorTrap::recording(ConvertErrorLocation.toString(), m_lifetime);
    EntryResult result =
        co_await m_converter.convert(std::move(entry), m_outputFolderText, trap, stop);
    result.position = position;
    co_return result;
}
