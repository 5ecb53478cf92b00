// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionStages.h"
#include "convert/EntryConverter.h"
#include "core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QString>

class StopToken;

// One of the batch's workers: an EntryConverter over stages of its own, fed
// one entry at a time, so the workers can share one list in whatever order
// they finish. A failure is recorded for the entry's line, never shown.
class BatchWorker
{
public:
    BatchWorker(ConversionStages stages, QString outputFolderText);
    ~BatchWorker();
    BatchWorker(const BatchWorker &) = delete;
    BatchWorker &operator=(const BatchWorker &) = delete;

    // Claims the stages' staging files for the whole run: "" when the worker
    // may convert, otherwise why not. end() lets them go.
    QString begin();
    void end();

    // Converts the entry at `position` of the list; `stop` says when to
    // give it up at once.
    QCoro::Task<EntryResult> convert(int position, ListedEntry entry, const StopToken &stop);

private:
    EntryConverter m_converter;
    QString m_outputFolderText;
    bool m_begun = false;
    Lifetime m_lifetime;
};
