#include "cli/ConsoleDialogs.h"

using namespace Qt::StringLiterals;

QCoro::Task<int> ConsoleDialogs::messageBox(QString text, int style, QString title)
{
    if ((style & 0x70) == Warning && title != u"Application Error"_s) {
        m_errors << "pressling: " << text << Qt::endl;
    }
    co_return (style & 0x7) == YesNo ? No : Ok;
}
