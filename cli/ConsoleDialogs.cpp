#include "cli/ConsoleDialogs.h"

using namespace Qt::StringLiterals;

QCoro::Task<Dialogs::Answer> ConsoleDialogs::messageBox(QString text, BoxStyle style, QString title)
{
    if (style == BoxStyle::Warning && title != u"Application Error"_s) {
        m_errors << "pressling: " << text << Qt::endl;
    }
    co_return style == BoxStyle::YesNo ? Answer::No : Answer::Ok;
}
