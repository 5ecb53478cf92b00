#include "convert/ConversionRun.h"

#include "convert/OutputName.h"
#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "platform/CommandWindow.h"
#include "platform/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {
const QString Title = u"Pressling"_s;
}

ConversionRun::ConversionRun(Parts parts, QObject *parent) : QObject(parent), m_parts(parts) {}

QCoro::Task<> ConversionRun::askToStop()
{
    const Lifetime::Watch run = m_lifetime.watch();
    const int answer = co_await m_parts.dialogs.messageBox(
        u"Stop converting after the current file?"_s, Dialogs::YesNo, Title);
    if (!run.ended() && answer == Dialogs::Yes && m_running)
        m_stopRequested = true;
}

QCoro::Task<> ConversionRun::PushButton2_Click()
{
    if (m_running) {
        co_await askToStop();
        co_return;
    }
    auto &[list, window, dialogs, rasteriser, printer] = m_parts;

    ErrorTrap trap(dialogs, u"PushButton2_Click"_s, m_lifetime); // 100
    if (list.count() == 0) {                                     // 102, then 204
        co_await dialogs.messageBox(u"No files added."_s, Dialogs::OkOnly, Title);
        co_return;
    }

    const QString refusal = rasteriser.beginRun();
    if (!refusal.isEmpty()) {
        co_await dialogs.messageBox(refusal, Dialogs::Warning, Title);
        co_return;
    }
    m_running = true;
    m_stopRequested = false;

    const int n = list.count(); // 104
    for (int i = 1; i <= n && !m_stopRequested; ++i) {
        const EntryResult result = co_await convertEntry(i, trap);
        if (trap.ended())
            co_return;
        Q_EMIT entryFinished(result);
    }

    rasteriser.endRun();
    m_running = false;
    const bool stopped = m_stopRequested;
    co_await trap.step(200, [&] { window.setMousePointer(CommandWindow::DefaultPointer); });
    co_await trap.step(202, [&] { window.setProgress(0); });
    if (trap.ended())
        co_return;
    Q_EMIT runFinished(stopped);
    co_await dialogs.messageBox(stopped ? u"Conversion stopped."_s : u"Done."_s, Dialogs::OkOnly,
                                Title);
}

QCoro::Task<EntryResult> ConversionRun::convertEntry(int i, ErrorTrap &trap)
{
    auto &[list, window, dialogs, rasteriser, printer] = m_parts;
    EntryResult result;
    result.position = i;
    trap.clearFailures();

    co_await trap.step(106, [&] { window.setMousePointer(CommandWindow::BusyPointer); });
    // The count is read afresh: entries removed during the run shrink the bar's scale.
    co_await trap.step(108, [&] { window.setProgress(100.0 * i / list.count()); });
    co_await trap.step(110, [&] { result.inputPath = list.entry(i); });
    if (trap.ended())
        co_return result;
    Q_EMIT entryStarted(i, list.count(), result.inputPath);

    // Steps 112 to 126 split the name into its base name and extension. A name
    // without "." has no base name: the entry is reported at 126 and abandoned,
    // since there is no PDF path to hand to the printer.
    if (co_await trap.step(126, [&] {
            result.outputPath = outputPathFor(window.outputFolderText(), result.inputPath);
        })) {
        // A stage may wake after the window has gone: the next one is entered
        // only while the run still has its owner.
        co_await printer.handshake(result.outputPath, trap); // 128 to 138
        const bool rasterised =
            !trap.ended() && co_await rasteriser.rasterise(result.inputPath, trap); // 146 to 166
        if (rasterised && !trap.ended()) {
            const auto outcome = co_await printer.print(result.outputPath, trap); // 170 to 192
            result.converted = outcome == PrinterStage::Outcome::Printed && trap.failures().empty();
            if (outcome == PrinterStage::Outcome::NoImage && trap.failures().empty())
                result.reason = rasteriser.whyNoImage().isEmpty()
                                    ? u"The rasterising script made no image."_s
                                    : rasteriser.whyNoImage();
        }
    }

    co_await trap.step(196, [&] { window.setScreenPointer(CommandWindow::DefaultPointer); });
    if (const auto &failures = trap.failures(); !failures.empty()) {
        result.failedStep = failures.front().step;
        result.reason = failures.front().description;
    }
    if (!result.converted && result.reason.isEmpty())
        result.reason = u"No PDF was made."_s;
    co_return result;
}
