#include "cli/BatchConverter.h"

#include "convert/ConversionRun.h"
#include "inputs/FilesInTree.h"
#include "inputs/InputList.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Every entry keeps its one tab-separated line whatever its name holds.
QString lineSafe(QString text)
{
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'\n', u"\\n"_s);
    text.replace(u'\t', u"\\t"_s);
    text.replace(u'\r', u"\\r"_s);
    return text;
}

} // namespace

BatchConverter::BatchConverter(ConversionStages stages, QString outputFolderText, Streams streams,
                               QObject *parent)
    : QObject(parent), m_streams(streams), m_window(std::move(outputFolderText)),
      m_dialogs(streams.errors), m_list(new InputList(this))
{
    m_run = std::make_unique<ConversionRun>(
        ConversionRun::Parts{*m_list, m_window, m_dialogs, *stages.rasteriser, *stages.printer});
    connect(m_run.get(), &ConversionRun::entryStarted, this, &BatchConverter::showProgress);
    connect(m_run.get(), &ConversionRun::entryFinished, this, &BatchConverter::printResult);
}

BatchConverter::~BatchConverter() = default;

void BatchConverter::requestStop()
{
    m_run->requestStop();
}

QCoro::Task<int> BatchConverter::convert(QStringList paths)
{
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            m_list->addMany(co_await FilesInTree(path, u"*.eps"_s));
        else
            m_list->add(path);
    }
    m_clock.start();
    const int listed = m_list->count();
    if (listed > 0)
        co_await m_run->PushButton2_Click();
    clearProgressLine();
    const int missed = listed - m_converted - m_failed; // stopped before they started
    m_streams.out << u"converted %1, failed %2, %3 s"_s.arg(m_converted)
                         .arg(m_failed + missed)
                         .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1)
                  << Qt::endl;
    co_return m_converted == listed &&listed > 0 ? 0 : 1;
}

void BatchConverter::showProgress(int position, int count, const QString &inputPath)
{
    if (!m_streams.terminal)
        return;
    m_streams.out << u"\r\x1b[K[%1/%2] %3  %4 s"_s.arg(position)
                         .arg(count)
                         .arg(lineSafe(QFileInfo(inputPath).fileName()))
                         .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1);
    m_streams.out.flush();
    m_progressShown = true;
}

void BatchConverter::clearProgressLine()
{
    if (m_progressShown) {
        m_streams.out << "\r\x1b[K";
        m_progressShown = false;
    }
}

void BatchConverter::printResult(const EntryResult &result)
{
    clearProgressLine();
    if (result.converted) {
        ++m_converted;
        m_streams.out << "ok\t" << lineSafe(result.inputPath) << '\t' << lineSafe(result.outputPath)
                      << Qt::endl;
    } else {
        ++m_failed;
        m_streams.out << "failed\t" << lineSafe(result.inputPath) << '\t' << result.failedStep
                      << '\t' << lineSafe(result.reason) << Qt::endl;
    }
}
