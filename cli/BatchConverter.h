// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionStages.h"
#include "convert/EntryConverter.h"
#include "core/StopToken.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTextStream>
#include <vector>

class BatchWorker;
class EntryQueue;
class InputList;

// `pressling --convert`: the list converted by one worker per set of stages,
// each through the EntryConverter the window's run uses too, all on this one
// event loop (the work itself is done by the workers' child processes). It
// prints one line per entry in the order of the list, whatever order they
// finish in, and a summary on the error output at the end, so the output
// holds the entries' lines alone.
class BatchConverter : public QObject
{
    Q_OBJECT

public:
    struct Streams
    {
        QTextStream &out;
        QTextStream &errors;
        bool terminal = false; // the output is a terminal: show a live progress line
    };

    // Makes the workers' stages once the list is known (`entries` files to
    // convert), each set used by one worker alone; none when they cannot be
    // made, the reason said already.
    using WorkerSource = std::function<std::optional<QList<ConversionStages>>(int entries)>;

    BatchConverter(WorkerSource workers, QString outputFolderText, Streams streams,
                   QObject *parent = nullptr);
    // One worker per entry of `workers`, whatever the list's length.
    BatchConverter(QList<ConversionStages> workers, QString outputFolderText, Streams streams,
                   QObject *parent = nullptr);
    ~BatchConverter() override;

    // Lists the paths (a file as it is, a folder with the *.eps files of its
    // whole tree), converts them and returns the exit status: 0 when every
    // entry became a PDF, 1 otherwise, 2 when the output could not be written.
    // A folder's *.eps entries that are not files each get a failed line.
    QCoro::Task<int> convert(QStringList paths);

    // Every worker ends after its current entry; the summary is still printed.
    void requestStop();

    InputList &inputList() const { return *m_list; }
    // The entries that became PDFs, and those that did not, once convert() has ended.
    int converted() const { return m_converted; }
    int failed() const { return m_failed; }

Q_SIGNALS:
    // A line could not be written to the output (a full disk, a reader that
    // has gone); `why` in the system's words. The run's status is then 2.
    void outputFailed(const QString &why);

private:
    void checkOutput();
    QCoro::Task<> work(int worker);
    void finish(int position, const EntryResult &result);
    void printReady();
    void printPassedOverBefore(int position);
    void printResult(const EntryResult &result);
    void showProgress();
    void clearProgressLine();

    Streams m_streams;
    WorkerSource m_workerSource;
    QString m_outputFolderText;
    std::vector<std::unique_ptr<BatchWorker>> m_workers;
    InputList *m_list = nullptr;
    std::unique_ptr<EntryQueue> m_queue;
    // Finished entries whose line waits for those before it.
    std::vector<std::optional<EntryResult>> m_results;
    // Entries a folder scan passed over, each said before the list's entry
    // `before` (from 0).
    struct PassedOver
    {
        EntryResult result;
        int before = 0;
    };
    QList<PassedOver> m_passedOver;
    qsizetype m_passedOverPrinted = 0;
    int m_printed = 0;
    QElapsedTimer m_clock;
    int m_converted = 0;
    int m_failed = 0;
    bool m_stopRequested = false;
    StopToken m_stop;
    bool m_progressShown = false;
    bool m_outputFailed = false;
};
