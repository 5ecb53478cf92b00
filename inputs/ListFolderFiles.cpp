// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/ListFolderFiles.h"

#include "platform/DirectoryListing.h"

NameList ListFolderFiles(QString folder, QString pattern)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The listing arrives whole, so the names are taken over in one piece:
    // growing the list step by step would copy it again at every step, which
    // turns a folder of 100,000 files into seconds of copying.
    NameList list;
    list.m_names = DirectoryListing::names(folder, pattern, DirectoryListing::Kinds::Files);
    return list;
}
