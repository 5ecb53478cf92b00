// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/ConsoleDialogs.h"

// Prints the text as one error-output line; a Yes/No question is answered No, any other Ok.
QCoro::Task<Dialogs::Answer> ConsoleDialogs::messageBox(QString text, BoxStyle style, QString)
{
    m_errors << "pressling: " << text << Qt::endl;
    co_return style == BoxStyle::YesNo ? Answer::No : Answer::Ok;
}
