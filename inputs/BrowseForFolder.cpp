#include "inputs/BrowseForFolder.h"

#include "platform/Dialogs.h"

QCoro::Task<QString> BrowseForFolder(Dialogs &dialogs, QString title)
{
    QString path = co_await dialogs.browseForFolder(title);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    co_return path;
}
