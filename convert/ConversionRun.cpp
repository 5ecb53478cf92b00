// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionRun.h"

#include "convert/ClosingBox.h"
#include "convert/ConversionSteps.h"
#include "convert/OutputFolderCheck.h"
#include "convert/PrinterStage.h"
#include "convert/ResultLine.h"
#include "convert/SameNameOutputs.h"
#include "core/ErrorTrap.h"
#include "core/StopToken.h"
#include "inputs/InputList.h"
#include "platform/CommandWindow.h"

#include <algorithm>
#include <QFileInfo>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Title = u"Pressling"_s;
// Enough rows to see what went wrong without a box taller than the screen.
constexpr qsizetype ListedFailures = 15;

// At most ListedFailures of `lines`, each on a line of its own.
void appendListed(QString &text, const QStringList &lines)
{
    const qsizetype listed = std::min(ListedFailures, lines.size());
    for (qsizetype k = 0; k < listed; ++k)
        text += u'\r' + lines[k];
    if (lines.size() > listed)
        text += u"\rand %1 more"_s.arg(lines.size() - listed);
}

// "Converted 27 of 30 files.", one line per file that got no PDF, with the
// reason, and one per PDF that a later entry of the same name replaced: a
// failed run must never look like a finished one.
QString summary(int converted, int total, int notStarted, const std::vector<EntryResult> &failed,
                const QStringList &sameName)
{
    QString text = u"Converted %1 of %2 %3."_s.arg(converted).arg(total).arg(
        total == 1 ? u"file"_s : u"files"_s);
    if (notStarted > 0)
        text += u" %1 of them %2 not started."_s.arg(notStarted)
                    .arg(notStarted == 1 ? u"was"_s : u"were"_s);
    if (!failed.empty()) {
        text += u"\r\rThese files got no PDF:"_s;
        QStringList lines;
        for (const EntryResult &entry : failed)
            lines.append(failureLine(entry));
        appendListed(text, lines);
    }
    if (!sameName.isEmpty()) {
        text += u"\r"_s;
        appendListed(text, sameName);
    }
    return text;
}

// Where a run's PDFs went: the folder, and the start of their names when
// the folder text ends in one ("~/pdf/out8" puts "out8a.pdf" into ~/pdf).
QString whereThePdfsWent(const QString &folderText)
{
    QString folder = outputFolderOf(folderText);
    if (QFileInfo(folder).isRelative())
        folder = QFileInfo(folder).absoluteFilePath();
    const QString prefix = folderText.mid(folderText.lastIndexOf(u'/') + 1);
    if (prefix.isEmpty())
        return u"The PDFs are in %1."_s.arg(folder);
    return u"The PDFs are in %1, their names starting with \"%2\"."_s.arg(folder, prefix);
}

} // namespace

QString failureLine(const EntryResult &result)
{
    // A reason of several lines would read as several files.
    return result.inputPath + u" - "_s + result.reason.simplified();
}

ConversionRun::ConversionRun(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts))
{}

ConversionRun::~ConversionRun() = default;

void ConversionRun::requestStop()
{
    if (m_stop)
        m_stop->stopAfterEntry();
}

void ConversionRun::stopNow()
{
    if (m_running && m_stop)
        m_stop->stopNow();
}

QCoro::Task<> ConversionRun::askToStop()
{
    // The question is modal, but its answer may come after the run has
    // ended by itself: a Yes then stops nothing.
    if (m_askingToStop)
        co_return;
    m_askingToStop = true;
    const Lifetime::Watch run = m_lifetime.watch();
    const Dialogs::Answer answer =
        co_await m_parts.dialogs.question(u"Stop converting now?"_s, Title, m_stopQuestion);
    if (run.ended())
        co_return;
    m_askingToStop = false;
    if (answer == Dialogs::Answer::Yes)
        stopNow();
}

QCoro::Task<> ConversionRun::startConverting()
{
    if (m_running) {
        co_await askToStop();
        co_return;
    }
    InputList &list = m_parts.list;
    CommandWindow &window = m_parts.window;
    Dialogs &dialogs = m_parts.dialogs;
    ErrorTrap trap(dialogs, ErrorLocation.toString(), m_lifetime);
    if (list.count() == 0) {
        co_await dialogs.messageBox(u"No files added."_s, Dialogs::BoxStyle::OkOnly, Title);
        co_return;
    }
    // The run converts the list and the output folder as they are now; what
    // is edited while it works is for the next run.
    const Snapshot snapshot{list.snapshot(), window.outputFolderText()};
    m_running = true;
    // The run's own stages, folders and printer preferences, made now.
    m_stages = m_parts.stagesForRun();
    const ConversionStages stages = m_stages->stages();
    QString refusal = m_stages->error();
    // A folder that cannot take the PDFs would fail every entry alike.
    QString folderText;
    if (refusal.isEmpty()) {
        folderText = stages.printer->folderTextForRun(snapshot.outputFolderText);
        refusal = stages.printer->checkOutputFolder(folderText);
    }
    if (refusal.isEmpty()) {
        m_stages->attachWindow(window);
        m_converter = std::make_unique<EntryConverter>(*stages.rasteriser, *stages.printer);
        refusal = m_converter->beginRun();
        if (!refusal.isEmpty())
            m_converter.reset();
    }
    if (!refusal.isEmpty()) {
        m_stages.reset();
        m_running = false;
        co_await dialogs.messageBox(refusal, Dialogs::BoxStyle::Warning, Title);
        co_return;
    }
    m_stop = std::make_unique<StopToken>();
    const Snapshot run{snapshot.entries, folderText};
    const int n = int(run.entries.size());
    QList<EntryId> ids;
    ids.reserve(n);
    for (const ListedEntry &entry : run.entries)
        ids.append(entry.id);
    Q_EMIT runStarted(ids);
    int converted = 0;
    int finished = 0;
    std::vector<EntryResult> failed;
    SameNameOutputs sameName;
    for (int i = 1; i <= n && !m_stop->stopping(); ++i) {
        const EntryResult result = co_await convertEntry(i, run, trap);
        if (trap.ended())
            co_return;
        ++finished;
        if (result.converted) {
            ++converted;
            sameName.made(result.inputPath, result.outputPath);
        } else
            failed.push_back(result);
        Q_EMIT entryFinished(result);
    }
    // A stop question still open would stop nothing any more; its answer
    // may come a moment later, and the next run may ask again.
    m_stopQuestion.close();
    m_askingToStop = false;
    const bool stopped = m_stop->stopping();
    endRun();
    co_await trap.step(ConvertStep::ResetPointer,
                       [&] { window.setMousePointer(CommandWindow::DefaultPointer); });
    co_await trap.step(ConvertStep::ResetProgress, [&] { window.setProgress(0); });
    if (trap.ended())
        co_return;
    Q_EMIT runFinished(stopped);
    const bool done = !stopped && converted == n && sameName.lines().isEmpty();
    QString report = done ? u"Done.\r"_s + whereThePdfsWent(folderText)
                          : summary(converted, n, n - finished, failed, sameName.lines());
    if (stopped)
        report.prepend(u"Conversion stopped.\r\r"_s);
    // The entries a stop kept from starting got no PDF either.
    for (int i = finished + 1; i <= n; ++i) {
        EntryResult notStarted;
        notStarted.entry = run.entries.at(i - 1).id;
        notStarted.position = i;
        notStarted.inputPath = run.entries.at(i - 1).path;
        notStarted.reason = ResultLine::NotStarted.toString();
        failed.push_back(notStarted);
    }
    const ClosingBox box(report, done ? Dialogs::BoxStyle::OkOnly : Dialogs::BoxStyle::Information,
                         outputFolderOf(folderText), std::move(failed));
    const bool openFolder = co_await box.show(dialogs);
    if (openFolder && !trap.ended())
        Q_EMIT outputFolderWanted(outputFolderOf(folderText));
}

void ConversionRun::endRun()
{
    m_converter->endRun();
    m_converter.reset();
    // The run's folders go with its stages, and the processes they started.
    m_stages.reset();
    m_stop.reset();
    m_running = false;
}

QCoro::Task<EntryResult> ConversionRun::convertEntry(int i, const Snapshot &snapshot,
                                                     ErrorTrap &trap)
{
    CommandWindow &window = m_parts.window;
    const int n = int(snapshot.entries.size());
    ListedEntry entry;
    trap.clearFailures();
    co_await trap.step(ConvertStep::ShowBusyPointer,
                       [&] { window.setMousePointer(CommandWindow::BusyPointer); });
    co_await trap.step(ConvertStep::ShowProgress, [&] { window.setProgress(100.0 * i / n); });
    co_await trap.step(ConvertStep::ReadEntry, [&] { entry = snapshot.entries.at(i - 1); });
    if (trap.ended())
        co_return EntryResult{};
    Q_EMIT entryStarted(entry.id, i, n, entry.path);
    EntryResult result =
        co_await m_converter->convert(entry, snapshot.outputFolderText, trap, *m_stop);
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
