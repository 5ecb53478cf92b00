#include "inputs/ListFolderFiles.h"

#include "platform/DirectoryListing.h"

NameList ListFolderFiles(QString folder, QString pattern)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    NameList list;
    const QStringList found =
        DirectoryListing::names(folder, pattern, DirectoryListing::Kinds::Files);
    // Room grows by 50 from 100, so a folder of many files costs few reallocations.
    qsizetype room = 100;
    list.m_names.reserve(room);
    for (const QString &name : found) {
        if (list.m_names.size() == room) {
            room += 50;
            list.m_names.reserve(room);
        }
        list.m_names.append(name);
    }
    list.m_names.squeeze();
    return list;
}
