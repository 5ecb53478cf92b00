#include "convert/ConversionRun.h"

#include "convert/ConversionSteps.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "platform/CommandWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Title = u"Pressling"_s;
// Enough rows to see what went wrong without a box taller than the screen.
constexpr qsizetype ListedFailures = 15;

// "Converted 27 of 30 files." and one line per file that got no PDF, with
// the reason: a failed run must never look like a finished one.
QString summary(int converted, int total, const std::vector<EntryResult> &failed)
{
    QString text = u"Converted %1 of %2 %3."_s.arg(converted).arg(total).arg(
        total == 1 ? u"file"_s : u"files"_s);
    if (failed.empty())
        return text;
    text += u"\r\rThese files got no PDF:"_s;
    const qsizetype listed = std::min<qsizetype>(ListedFailures, qsizetype(failed.size()));
    for (qsizetype k = 0; k < listed; ++k) {
        const EntryResult &entry = failed[size_t(k)];
        // A reason of several lines would read as several files.
        text += u'\r' + entry.inputPath + u" - "_s + entry.reason.simplified();
    }
    if (qsizetype(failed.size()) > listed)
        text += u"\rand %1 more"_s.arg(qsizetype(failed.size()) - listed);
    return text;
}

} // namespace

ConversionRun::ConversionRun(Parts parts, QObject *parent)
    : QObject(parent), m_parts(parts), m_converter(parts.rasteriser, parts.printer)
{}

void ConversionRun::requestStop()
{
    if (m_stop == Stop::No)
        m_stop = Stop::AfterEntry;
}

void ConversionRun::stopNow()
{
    if (!m_running)
        return;
    m_stop = Stop::Now;
    m_converter.cancel();
}

QCoro::Task<> ConversionRun::askToStop()
{
    const Lifetime::Watch run = m_lifetime.watch();
    const Dialogs::Answer answer =
        co_await m_parts.dialogs.question(u"Stop converting now?"_s, Title, m_stopQuestion);
    if (!run.ended() && answer == Dialogs::Answer::Yes)
        stopNow();
}

QCoro::Task<> ConversionRun::startConverting()
{
    if (m_running) {
        co_await askToStop();
        co_return;
    }
    auto &[list, window, dialogs, rasteriser, printer] = m_parts;

    ErrorTrap trap(dialogs, ErrorLocation.toString(), m_lifetime);
    if (list.count() == 0) {
        co_await dialogs.messageBox(u"No files added."_s, Dialogs::BoxStyle::OkOnly, Title);
        co_return;
    }

    const QString refusal = m_converter.beginRun();
    if (!refusal.isEmpty()) {
        co_await dialogs.messageBox(refusal, Dialogs::BoxStyle::Warning, Title);
        co_return;
    }
    m_running = true;
    m_stop = Stop::No;

    // The run converts the list and the output folder as they are now; what
    // is edited while it works is for the next run.
    const Snapshot snapshot{list.entries(), window.outputFolderText()};
    const int n = int(snapshot.entries.size());
    int converted = 0;
    std::vector<EntryResult> failed;
    for (int i = 1; i <= n && m_stop == Stop::No; ++i) {
        const EntryResult result = co_await convertEntry(i, snapshot, trap);
        if (trap.ended())
            co_return;
        if (result.converted)
            ++converted;
        else
            failed.push_back(result);
        Q_EMIT entryFinished(result);
    }

    // A stop question still open would stop nothing any more.
    m_stopQuestion.close();
    m_converter.endRun();
    m_running = false;
    const bool stopped = m_stop != Stop::No;
    co_await trap.step(ConvertStep::ResetPointer,
                       [&] { window.setMousePointer(CommandWindow::DefaultPointer); });
    co_await trap.step(ConvertStep::ResetProgress, [&] { window.setProgress(0); });
    if (trap.ended())
        co_return;
    Q_EMIT runFinished(stopped);
    if (!stopped && converted == n) {
        co_await dialogs.messageBox(u"Done."_s, Dialogs::BoxStyle::OkOnly, Title);
        co_return;
    }
    QString report = summary(converted, n, failed);
    if (stopped)
        report.prepend(u"Conversion stopped.\r\r"_s);
    co_await dialogs.messageBox(report, Dialogs::BoxStyle::Information, Title);
}

QCoro::Task<EntryResult> ConversionRun::convertEntry(int i, const Snapshot &snapshot,
                                                     ErrorTrap &trap)
{
    CommandWindow &window = m_parts.window;
    const int n = int(snapshot.entries.size());
    QString inputPath;
    trap.clearFailures();

    co_await trap.step(ConvertStep::ShowBusyPointer,
                       [&] { window.setMousePointer(CommandWindow::BusyPointer); });
    co_await trap.step(ConvertStep::ShowProgress, [&] { window.setProgress(100.0 * i / n); });
    co_await trap.step(ConvertStep::ReadEntry, [&] { inputPath = snapshot.entries.at(i - 1); });
    if (trap.ended())
        co_return EntryResult{};
    Q_EMIT entryStarted(i, n, inputPath);

    EntryResult result = co_await m_converter.convert(inputPath, snapshot.outputFolderText, trap);
    if (trap.ended())
        co_return result;
    result.position = i;
    co_await trap.step(ConvertStep::ResetScreenPointer,
                       [&] { window.setScreenPointer(CommandWindow::DefaultPointer); });
    if (const auto &failures = trap.failures(); result.failedStep == 0 && !failures.empty()) {
        result.failedStep = failures.front().step;
        result.reason = failures.front().description;
    }
    co_return result;
}
