#include "cli/BatchWorker.h"

#include "convert/ConversionRun.h"
#include "inputs/InputList.h"

BatchWorker::BatchWorker(ConversionStages stages, QString outputFolderText, Dialogs &dialogs)
    : m_window(std::move(outputFolderText)), m_list(std::make_unique<InputList>())
{
    m_run = std::make_unique<ConversionRun>(
        ConversionRun::Parts{*m_list, m_window, dialogs, *stages.rasteriser, *stages.printer});
    QObject::connect(
        m_run.get(), &ConversionRun::entryFinished, m_run.get(),
        [this](const EntryResult &result) { m_result = std::make_unique<EntryResult>(result); });
}

BatchWorker::~BatchWorker() = default;

QCoro::Task<std::optional<EntryResult>> BatchWorker::convert(QString inputPath)
{
    m_list->clear();
    m_list->add(inputPath);
    m_result.reset();
    co_await m_run->startConverting();
    if (!m_result)
        co_return std::nullopt;
    co_return *m_result;
}
