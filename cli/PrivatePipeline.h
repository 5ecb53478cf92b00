// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionPipeline.h"
#include "convert/PrivateRun.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/Platform.h"
#include "platform/SystemPrinterCollection.h"

// A conversion pipeline that shares nothing with any other: its own run
// folder (staging folder and printer key), and a printer program that is
// told to use that key. Each of the batch's workers has one.
class PrivatePipeline
{
public:
    PrivatePipeline(const Platform &system, const PdfWriterOptions &options);

    // "" when the run's folders stand; otherwise why they could not be made.
    QString error() const { return m_run.error(); }
    // "" unless the runtime folder was passed over; then why.
    QString notice() const { return m_run.notice(); }
    ConversionStages stages() const { return m_pipeline->stages(); }

private:
    PrivateRun m_run;
    IniRegistryStore m_key;
    SystemPrinterCollection m_printers;
    Platform m_platform;
    std::unique_ptr<ConversionPipeline> m_pipeline;
};
