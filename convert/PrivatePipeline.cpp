// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PrivatePipeline.h"

// Every use of the key goes through the run's held folder: a key folder
// swapped under its name during the run is never written.
PrivatePipeline::PrivatePipeline(const Platform &system, const PrinterPreferences &preferences,
                                 std::function<void(const QString &)> gsWorkerUnavailable,
                                 bool warmGhostscript)
    : m_run(preferences), m_key(m_run.keyHandlePath()), m_printers(system.applicationFolder),
      m_platform(system)
{
    if (!m_run.error().isEmpty())
        return;
    m_printers.setKeyFolder(m_run.keyHandlePath());
    m_platform.registry = &m_key;
    m_platform.printers = &m_printers;
    m_pipeline = std::make_unique<ConversionPipeline>(
        m_platform, ConversionPipeline::Folders{m_run.stagingFolder()}, preferences,
        std::move(gsWorkerUnavailable), warmGhostscript);
}
