// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/SameNameOutputs.h"

#include <algorithm>
#include <QFileInfo>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The two paths from the folder they share: "a.eps" and "b/a.eps" read
// better than two long paths that differ at their end.
std::pair<QString, QString> apart(const QString &first, const QString &second)
{
    qsizetype shared = 0;
    for (qsizetype i = 0; i < std::min(first.size(), second.size()) && first[i] == second[i]; ++i) {
        if (first[i] == u'/')
            shared = i + 1;
    }
    return {first.mid(shared), second.mid(shared)};
}

} // namespace

void SameNameOutputs::made(const QString &inputPath, const QString &outputPath)
{
    QString &madeBy = m_madeBy[outputPath];
    // The same file listed twice makes the same PDF twice: nothing is lost.
    if (!madeBy.isEmpty() && madeBy != inputPath) {
        const auto [earlier, later] = apart(madeBy, inputPath);
        m_lines.append(u"%1 and %2 both made %3; the later one stands"_s.arg(
            earlier, later, QFileInfo(outputPath).fileName()));
    }
    madeBy = inputPath;
}
