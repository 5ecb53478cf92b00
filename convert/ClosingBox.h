// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/EntryConverter.h"
#include "platform/Dialogs.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

// The box that ends a run. When entries got no PDF it lists the first few,
// and offers every one of them: "Show Details..." shows the whole list with
// each reason, to be read and copied, and "Save List..." writes it as the
// command line's result lines. The box comes back after either, until it is
// closed or the output folder is asked for.
class ClosingBox
{
public:
    // `noPdf`: every entry of the run that got no PDF, in the run's order.
    ClosingBox(QString text, Dialogs::BoxStyle style, QString outputFolder,
               std::vector<EntryResult> noPdf);

    // Shows the box until it is done with; true when "Open Output Folder"
    // closed it. Only `dialogs` is used, which outlives any window.
    QCoro::Task<bool> show(Dialogs &dialogs) const;

    // Each entry on a line of its own: its path, then why it got no PDF.
    QString details() const;
    // Writes the result lines to `path`, whole or not at all (what stood at
    // `path` before stays then); "" when they were written, else why not.
    QString save(const QString &path) const;

private:
    QString m_text;
    Dialogs::BoxStyle m_style;
    QString m_outputFolder;
    std::vector<EntryResult> m_noPdf;
};
