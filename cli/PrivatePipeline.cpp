// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/PrivatePipeline.h"

#include <cstdio>

namespace {

// Said once for the whole batch, however many workers find the same.
void sayGsRunsItself(const QString &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr,
                 "pressling: the Ghostscript worker cannot be used (%s); Ghostscript runs "
                 "once per file\n",
                 why.toLocal8Bit().constData());
}

} // namespace

// Every use of the key goes through the run's held folder: a key folder
// swapped under its name during the run is never written.
PrivatePipeline::PrivatePipeline(const Platform &system, const PdfWriterOptions &options)
    : m_run(*system.registry, options), m_key(m_run.keyHandlePath()),
      m_printers(system.applicationFolder), m_platform(system)
{
    m_printers.setKeyFolder(m_run.keyHandlePath());
    m_platform.registry = &m_key;
    m_platform.printers = &m_printers;
    m_pipeline = std::make_unique<ConversionPipeline>(
        m_platform, ConversionPipeline::Folders{m_run.stagingFolder(), m_run.keyHandlePath()},
        PrinterPreferences::read(m_key), sayGsRunsItself);
}
