// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ErrorReport.h"

#include "platform/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The program and the window the location line names before the command.
const QString LocationPrefix = u"in PresslingApp11/7/2013.Form1."_s;

} // namespace

QString applicationErrorText(const QString &description, const QString &location, int step)
{
    // One line feed after the description, then two bare carriage returns
    // before the request: the layout users have seen in screenshots for years.
    return description + u"\r\n"_s + LocationPrefix + location + u" "_s + u"at line "_s +
           QString::number(step) + u"\r\r"_s + u"Please email screenshot of this message to "_s +
           QString::fromUtf16(SupportAddress);
}

QCoro::Task<> ReportApplicationError(Dialogs &dialogs, QString description, QString location,
                                     int step)
{
    co_await dialogs.messageBox(applicationErrorText(description, location, step),
                                Dialogs::BoxStyle::Warning, u"Application Error"_s);
}
