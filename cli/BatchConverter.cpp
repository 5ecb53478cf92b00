// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/BatchConverter.h"

#include "cli/BatchWorker.h"
#include "cli/EntryQueue.h"
#include "convert/EntryConverter.h"
#include "convert/OutputName.h"
#include "convert/ResultLine.h"
#include "inputs/FilesInTree.h"
#include "inputs/InputList.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The PDF path each entry will have; "" when it has none, as its run will
// report.
QList<QString> outputPaths(const InputList &list, const QString &folderText)
{
    QList<QString> paths;
    paths.reserve(list.count());
    // Positions run from 1 while the returned list is indexed from 0; an entry whose path cannot
    // be built still takes its slot as "", so index i - 1 always belongs to entry i.
    for (int i = 1; i <= list.count(); ++i) {
        try {
            paths.append(outputPathFor(folderText, list.entry(i)));
        } catch (const RuntimeError &) {
            paths.append(QString());
        }
    }
    return paths;
}

} // namespace

BatchConverter::BatchConverter(WorkerSource workers, QString outputFolderText, Streams streams,
                               QObject *parent)
    : QObject(parent), m_streams(streams), m_workerSource(std::move(workers)),
      m_outputFolderText(std::move(outputFolderText)), m_list(new InputList(this))
{}

// The entry count is ignored, so every set of stages given is offered; convert() still starts no
// more tasks than there are entries.
BatchConverter::BatchConverter(QList<ConversionStages> workers, QString outputFolderText,
                               Streams streams, QObject *parent)
    : BatchConverter([workers](int) { return std::optional(workers); }, std::move(outputFolderText),
                     streams, parent)
{}

BatchConverter::~BatchConverter() = default;

void BatchConverter::requestStop()
{
    // The flag covers a stop during the folder scans, before the queue and workers exist; the
    // token ends conversions in progress after their entry; the queue, once made, hands out no
    // more positions.
    m_stopRequested = true;
    m_stop.stopAfterEntry();
    if (m_queue)
        m_queue->stop();
}

QCoro::Task<int> BatchConverter::convert(QStringList paths)
{
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            m_list->add(path);
            continue;
        }
        TreeFiles tree = co_await FilesInTree(path, u"*.eps"_s);
        for (const TreeFiles::PassedOver &entry : std::as_const(tree.passedOver)) {
            EntryResult result;
            result.inputPath = entry.path;
            result.reason = entry.why;
            // A passed-over entry's `before` counts within its own tree, so the list's length so
            // far is added. With 3 entries listed, one passed over ahead of the tree's third file
            // gets 3 + 2 = 5 and is printed once five of the list's lines are out.
            m_passedOver.append({result, m_list->count() + entry.before});
        }
        m_list->addMany(std::move(tree.files));
    }
    m_clock.start();
    const int listed = m_list->count();
    // Passed-over entries count as failed from the start, since they are never queued.
    m_failed = int(m_passedOver.size());
    // The workers are made only now: how many can help depends on the list.
    if (listed > 0 && !m_stopRequested) {
        const std::optional<QList<ConversionStages>> stages = m_workerSource(listed);
        // The source has already said why; nothing is converted and the status is 1.
        if (!stages)
            co_return 1;
        for (const ConversionStages &each : *stages)
            m_workers.push_back(std::make_unique<BatchWorker>(each, m_outputFolderText));
    }
    m_results.assign(listed, std::nullopt);
    m_queue = std::make_unique<EntryQueue>(outputPaths(*m_list, m_outputFolderText));
    if (m_stopRequested)
        m_queue->stop();

    // The workers start at once and are then waited for in turn.
    const int busy = std::min(listed, int(m_workers.size()));
    std::vector<QCoro::Task<>> working;
    // Each task runs at once up to its first suspension, so all of them work side by side;
    // awaiting them in order only waits until the last has ended.
    for (int worker = 0; worker < busy; ++worker)
        working.push_back(work(worker));
    for (QCoro::Task<> &task : working)
        co_await task;

    // Every entry ends with its line, those a stop kept from starting too, so
    // the output still says what became of the whole list.
    for (; m_printed < listed; ++m_printed) {
        printPassedOverBefore(m_printed);
        if (!m_results[m_printed]) {
            EntryResult notStarted;
            notStarted.position = m_printed + 1;
            notStarted.inputPath = m_list->entry(notStarted.position);
            notStarted.reason = ResultLine::NotStarted.toString();
            m_results[m_printed] = notStarted;
            ++m_failed;
        }
        printResult(*m_results[m_printed]);
    }
    printPassedOverBefore(listed);
    clearProgressLine();
    const int entries = listed + int(m_passedOver.size());
    m_streams.errors << u"converted %1, failed %2, %3 s"_s.arg(m_converted)
                            .arg(m_failed)
                            .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1)
                     << Qt::endl;
    checkOutput();
    if (m_outputFailed)
        co_return 2;
    // Passed-over entries count among `entries`, so any of them makes the status 1, as does an
    // empty list.
    co_return m_converted == entries &&entries > 0 ? 0 : 1;
}

QCoro::Task<> BatchConverter::work(int worker)
{
    BatchWorker &converter = *m_workers.at(worker);
    if (const QString refusal = converter.begin(); !refusal.isEmpty()) {
        m_streams.errors << "pressling: " << refusal << Qt::endl;
        requestStop(); // the stages refused: no other worker will fare better
        co_return;
    }
    // next() gives 0 when this worker gets no more positions, which ends the loop.
    while (const int position = m_queue->next(worker)) {
        showProgress();
        // A named value, not a braced temporary inside the co_await: GCC 12
        // destroys such a temporary twice.
        ListedEntry entry{m_list->idAt(position), m_list->entry(position)};
        const EntryResult result = co_await converter.convert(position, std::move(entry), m_stop);
        m_queue->finished(position);
        finish(position, result);
    }
    converter.end();
}

void BatchConverter::finish(int position, const EntryResult &result)
{
    // Each result raises exactly one of the two counts.
    ++(result.converted ? m_converted : m_failed);
    m_results[position - 1] = result;
    printReady();
    showProgress();
}

void BatchConverter::printReady()
{
    printPassedOverBefore(m_printed);
    // Only the unbroken run of finished entries from m_printed is printed. With entries 1 and 3
    // done and 2 still running, 1 is printed and 3 waits; when 2 ends, both follow. Each printed
    // slot is emptied again.
    while (m_printed < int(m_results.size()) && m_results[m_printed]) {
        printResult(*m_results[m_printed]);
        m_results[m_printed].reset();
        ++m_printed;
        printPassedOverBefore(m_printed);
    }
}

void BatchConverter::printPassedOverBefore(int position)
{
    // Goes through the passed-over entries in the order they were added, printing those due at or
    // before `position`, and stops at the first one due later.
    for (; m_passedOverPrinted < m_passedOver.size() &&
           m_passedOver[m_passedOverPrinted].before <= position;
         ++m_passedOverPrinted)
        printResult(m_passedOver[m_passedOverPrinted].result);
}

void BatchConverter::showProgress()
{
    if (!m_streams.terminal)
        return;
    // A carriage return and the erase-line sequence make each progress line replace the last one;
    // the total counts passed-over entries too.
    m_streams.out << u"\r\x1b[K[%1/%2] %3 failed  %4 s"_s.arg(m_converted + m_failed)
                         .arg(m_list->count() + m_passedOver.size())
                         .arg(m_failed)
                         .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1);
    m_streams.out.flush();
    m_progressShown = true;
    checkOutput();
}

void BatchConverter::checkOutput()
{
    // Only the first failed write is signalled.
    if (m_outputFailed || m_streams.out.status() == QTextStream::Ok)
        return;
    m_outputFailed = true;
    const QIODevice *device = m_streams.out.device();
    Q_EMIT outputFailed(device ? device->errorString() : u"the output cannot be written"_s);
}

void BatchConverter::clearProgressLine()
{
    if (m_progressShown) {
        // Erased before a result line, so that line starts at the left edge with no progress text
        // left on it.
        m_streams.out << "\r\x1b[K";
        m_progressShown = false;
    }
}

void BatchConverter::printResult(const EntryResult &result)
{
    clearProgressLine();
    m_streams.out << ResultLine::of(result) << Qt::endl;
    checkOutput();
}
