// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/RunEndNotice.h"

#include "app/DesktopNotification.h"
#include "convert/ConversionRun.h"

#include <QLocale>
#include <utility>

using namespace Qt::StringLiterals;

RunEndNotice::RunEndNotice(ConversionRun &run, DesktopNotification &notification, Rule rule,
                           QObject *parent)
    : QObject(parent), m_notification(notification), m_rule(std::move(rule))
{
    connect(&run, &ConversionRun::runStarted, this,
            [this](const QList<EntryId> &entries) { runStarted(int(entries.size())); });
    connect(&run, &ConversionRun::entryFinished, this, &RunEndNotice::entryFinished);
    connect(&run, &ConversionRun::runFinished, this, &RunEndNotice::runFinished);
    connect(&notification, &DesktopNotification::clicked, this, &RunEndNotice::windowWanted);
}

// For example, summary(4650, 4700, 50) gives "Converted 4,650 of 4,700 files, 50 failed" in an
// English locale, and summary(1, 1, 0) gives "Converted 1 of 1 file".
QString RunEndNotice::summary(int converted, int entries, int failed)
{
    const QLocale locale;
    QString text =
        u"Converted %1 of %2 %3"_s.arg(locale.toString(converted), locale.toString(entries),
                                       entries == 1 ? u"file"_s : u"files"_s);
    if (failed > 0)
        text += u", %1 failed"_s.arg(locale.toString(failed));
    return text;
}

void RunEndNotice::runStarted(int entries)
{
    m_clock.start();
    m_entries = entries;
    m_converted = 0;
    m_failed = 0;
}

void RunEndNotice::entryFinished(const EntryResult &result)
{
    // Each finished entry counts toward exactly one tally: converted when its result says so,
    // otherwise failed.
    ++(result.converted ? m_converted : m_failed);
}

void RunEndNotice::runFinished()
{
    // The clock is invalid before any run starts and after a notice has been shown, so a repeated
    // end signal shows nothing. A run shorter than longRun also returns here.
    if (!m_clock.isValid() || m_clock.elapsed() < m_rule.longRun.count())
        return;
    m_clock.invalidate();
    // An empty windowActive counts as an inactive window, so the notice still shows.
    if (m_rule.windowActive && m_rule.windowActive())
        return;
    m_notification.show(summary(m_converted, m_entries, m_failed), QString(), true);
}
