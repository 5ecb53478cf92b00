#include "platform/DirectoryListing.h"

#include <algorithm>
#include <QCollator>
#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace DirectoryListing {

bool matches(const QString &name, const QString &pattern)
{
    // A trailing ".*" also matches a name without any dot: "*.*" takes every name.
    if (pattern.endsWith(u".*"_s) && !name.contains(u'.') &&
        matches(name, pattern.left(pattern.size() - 2)))
        return true;
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = expression.match(name, 0, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() && match.capturedLength() == name.size();
}

QStringList names(const QString &folder, const QString &pattern, Kinds kinds)
{
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::System;
    if (kinds == Kinds::Files)
        filters |= QDir::Files | QDir::Hidden;
    else
        filters |= QDir::Files | QDir::Dirs;
    QStringList found;
    const QStringList all = QDir(folder).entryList(filters, QDir::Unsorted);
    for (const QString &name : all) {
        if (kinds == Kinds::FilesAndFolders && isHidden(name))
            continue;
        if (matches(name, pattern))
            found.append(name);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(found.begin(), found.end(), [&](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return found;
}

} // namespace DirectoryListing
