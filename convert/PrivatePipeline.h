// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionPipeline.h"
#include "convert/PrivateRun.h"
#include "convert/RunStages.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PrinterPreferences.h"
#include "platform/Platform.h"
#include "platform/SystemPrinterCollection.h"

#include <functional>

// A conversion pipeline that shares nothing with any other: its own run
// folder (staging folder and printer key) and a printer program told to use
// that key, with the printer preferences the run began with. Each of the
// command line's workers has one, and so has each run of the window.
class PrivatePipeline : public RunStages
{
public:
    // `gsWorkerUnavailable` hears why the script runs gs itself when the
    // warm Ghostscript cannot be had; `warmGhostscript` false starts none.
    PrivatePipeline(const Platform &system, const PrinterPreferences &preferences,
                    std::function<void(const QString &)> gsWorkerUnavailable = {},
                    bool warmGhostscript = true);

    // "" when the run's folders stand; otherwise why they could not be made.
    QString error() const override { return m_run.error(); }
    // "" unless the runtime folder was passed over; then why.
    QString notice() const { return m_run.notice(); }
    ConversionStages stages() const override
    {
        return m_pipeline ? m_pipeline->stages() : ConversionStages{};
    }
    void attachWindow(CommandWindow &window) override
    {
        if (m_pipeline)
            m_pipeline->attachWindow(window);
    }

private:
    PrivateRun m_run;
    IniRegistryStore m_key;
    SystemPrinterCollection m_printers;
    Platform m_platform;
    std::unique_ptr<ConversionPipeline> m_pipeline;
};
