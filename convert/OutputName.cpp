// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/OutputName.h"

#include "platform/RuntimeError.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString outputPathFor(const QString &folderText, const QString &inputPath)
{
    // "/in/chart.v2.eps" splits into chart, v2 and eps; every piece but the last joins to
    // "chart.v2.", the chop gives "chart.v2", and the result is folderText + "chart.v2.pdf".
    const QString fileName = inputPath.split(u'/').constLast();
    const QStringList pieces = fileName.split(u'.');
    QString baseName;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        baseName += pieces.at(i) + u'.';
    // A name without "." has one piece and so an empty base; ".eps" gives "." and ends as ".pdf".
    if (baseName.isEmpty())
        throw RuntimeError(u"Invalid procedure call or argument"_s);
    baseName.chop(1);
    return folderText + baseName + u".pdf"_s;
}
