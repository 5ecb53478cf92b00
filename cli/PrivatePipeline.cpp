#include "cli/PrivatePipeline.h"

PrivatePipeline::PrivatePipeline(const Platform &system, const PdfWriterOptions &options)
    : m_run(*system.registry, options), m_key(m_run.keyFolder()),
      m_printers(system.applicationFolder, m_key), m_platform(system)
{
    m_printers.setKeyFolder(m_run.keyHandlePath());
    m_platform.registry = &m_key;
    m_platform.printers = &m_printers;
    m_pipeline = std::make_unique<ConversionPipeline>(
        m_platform, ConversionPipeline::Folders{m_run.stagingFolder(), m_run.keyFolder()});
}
