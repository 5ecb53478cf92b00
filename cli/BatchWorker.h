#pragma once

#include "cli/ConsoleWindow.h"
#include "convert/ConversionStages.h"

#include <memory>
#include <optional>
#include <QCoro/QCoroTask>

class ConversionRun;
class Dialogs;
class InputList;
struct EntryResult;

// One of the batch's workers: the window's conversion run over stages of
// its own, fed one entry at a time, so the workers can share one list in
// whatever order they finish.
class BatchWorker
{
public:
    BatchWorker(ConversionStages stages, QString outputFolderText, Dialogs &dialogs);
    ~BatchWorker();
    BatchWorker(const BatchWorker &) = delete;
    BatchWorker &operator=(const BatchWorker &) = delete;

    // Converts one entry. Nothing when the stages would not start (they say
    // why through the dialogs) and so no entry can be converted here.
    QCoro::Task<std::optional<EntryResult>> convert(QString inputPath);

    CommandWindow &window() { return m_window; }

private:
    ConsoleWindow m_window;
    std::unique_ptr<InputList> m_list;
    std::unique_ptr<ConversionRun> m_run;
    std::unique_ptr<EntryResult> m_result;
};
