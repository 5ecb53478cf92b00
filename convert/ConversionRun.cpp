#include "convert/ConversionRun.h"

#include "convert/ConversionSteps.h"
#include "convert/OutputName.h"
#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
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

ConversionRun::ConversionRun(Parts parts, QObject *parent) : QObject(parent), m_parts(parts) {}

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
    // Only the stage that is working is told: an idle one has no entry to
    // give up and must not carry the stop over to a later run.
    switch (std::exchange(m_working, Working::Nothing)) {
    case Working::Rasteriser:
        m_parts.rasteriser.cancel();
        break;
    case Working::Printer:
        m_parts.printer.cancel();
        break;
    case Working::Nothing:
        break;
    }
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

    const QString refusal = rasteriser.beginRun();
    if (!refusal.isEmpty()) {
        co_await dialogs.messageBox(refusal, Dialogs::BoxStyle::Warning, Title);
        co_return;
    }
    m_running = true;
    m_stop = Stop::No;
    m_working = Working::Nothing;

    const int n = list.count();
    int total = n;
    int converted = 0;
    std::vector<EntryResult> failed;
    for (int i = 1; i <= n && m_stop == Stop::No; ++i) {
        // Rows removed during the run: once the list is shorter than the
        // next position, its end has been reached.
        if (i > list.count()) {
            total = i - 1;
            break;
        }
        const EntryResult result = co_await convertEntry(i, trap);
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
    rasteriser.endRun();
    m_running = false;
    const bool stopped = m_stop != Stop::No;
    co_await trap.step(ConvertStep::ResetPointer,
                       [&] { window.setMousePointer(CommandWindow::DefaultPointer); });
    co_await trap.step(ConvertStep::ResetProgress, [&] { window.setProgress(0); });
    if (trap.ended())
        co_return;
    Q_EMIT runFinished(stopped);
    if (!stopped && converted == total) {
        co_await dialogs.messageBox(u"Done."_s, Dialogs::BoxStyle::OkOnly, Title);
        co_return;
    }
    QString report = summary(converted, total, failed);
    if (stopped)
        report.prepend(u"Conversion stopped.\r\r"_s);
    co_await dialogs.messageBox(report, Dialogs::BoxStyle::Information, Title);
}

QCoro::Task<EntryResult> ConversionRun::convertEntry(int i, ErrorTrap &trap)
{
    auto &[list, window, dialogs, rasteriser, printer] = m_parts;
    EntryResult result;
    result.position = i;
    trap.clearFailures();

    co_await trap.step(ConvertStep::ShowBusyPointer,
                       [&] { window.setMousePointer(CommandWindow::BusyPointer); });
    // The count is read afresh: entries removed during the run shrink the bar's scale.
    co_await trap.step(ConvertStep::ShowProgress,
                       [&] { window.setProgress(100.0 * i / list.count()); });
    co_await trap.step(ConvertStep::ReadEntry, [&] { result.inputPath = list.entry(i); });
    if (trap.ended())
        co_return result;
    Q_EMIT entryStarted(i, list.count(), result.inputPath);

    // A name without "." has no base name: the entry is reported and
    // abandoned, since there is no PDF path to hand to the printer.
    if (co_await trap.step(ConvertStep::MakeOutputPath, [&] {
            result.outputPath = outputPathFor(window.outputFolderText(), result.inputPath);
        })) {
        // A stage may wake after the window has gone: the next one is entered
        // only while the run still has its owner, and not after a stop.
        co_await printer.handshake(result.outputPath, trap);
        if (trap.ended())
            co_return result;
        bool rasterised = false;
        if (m_stop != Stop::Now) {
            m_working = Working::Rasteriser;
            rasterised = co_await rasteriser.rasterise(result.inputPath, trap);
            if (trap.ended())
                co_return result;
            m_working = Working::Nothing;
        }
        if (rasterised && m_stop != Stop::Now) {
            m_working = Working::Printer;
            const auto outcome = co_await printer.print(result.outputPath, trap);
            if (trap.ended())
                co_return result;
            m_working = Working::Nothing;
            result.converted = outcome == PrinterStage::Outcome::Printed && trap.failures().empty();
            if (outcome == PrinterStage::Outcome::NoImage && trap.failures().empty())
                result.reason = rasteriser.whyNoImage().isEmpty()
                                    ? u"The rasterising script made no image."_s
                                    : rasteriser.whyNoImage();
        }
    }

    co_await trap.step(ConvertStep::ResetScreenPointer,
                       [&] { window.setScreenPointer(CommandWindow::DefaultPointer); });
    if (const auto &failures = trap.failures(); !failures.empty()) {
        result.failedStep = failures.front().step;
        result.reason = failures.front().description;
    }
    if (!result.converted && result.reason.isEmpty())
        result.reason = m_stop == Stop::Now ? u"Stopped."_s : u"No PDF was made."_s;
    co_return result;
}
