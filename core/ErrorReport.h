// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class Dialogs;

// Where users are asked to send a screenshot of an error report.
inline constexpr char16_t SupportAddress[] = u"support@pressling.example";

// The text of the "Application Error" box: the error's own description, the
// command and the step it failed in, and the request to tell us about it.
QString applicationErrorText(const QString &description, const QString &location, int step);

// Shows the "Application Error" box (OK alone, warning icon) and returns when
// the user has closed it.
QCoro::Task<> ReportApplicationError(Dialogs &dialogs, QString description, QString location,
                                     int step);
