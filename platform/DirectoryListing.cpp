#include "platform/DirectoryListing.h"

#include <algorithm>
#include <QDirIterator>
#include <QRegularExpression>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace DirectoryListing {

namespace {

// Only "*" and "?" are wildcards; every other character, brackets included,
// stands for itself, so a name typed with brackets finds that very name.
QRegularExpression wildcardExpression(const QString &pattern)
{
    QString expression = u"\\A(?:"_s;
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += u".*"_s;
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    expression += u")\\z"_s;
    return QRegularExpression(expression, QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
}

// Compiled once per listing: a folder of 100,000 names must not compile its
// pattern 100,000 times.
class Matcher
{
public:
    explicit Matcher(const QString &pattern)
        : m_all(pattern == u"*"_s || pattern == u"*.*"_s), m_expression(wildcardExpression(pattern))
    {
        // A trailing ".*" also matches a name without any dot: "a.*" finds "a".
        if (pattern.endsWith(u".*"_s)) {
            m_withoutDot = wildcardExpression(pattern.left(pattern.size() - 2));
            m_dotOptional = true;
        }
    }

    bool matches(const QString &name) const
    {
        if (m_all || m_expression.match(name).hasMatch())
            return true;
        return m_dotOptional && !name.contains(u'.') && m_withoutDot.match(name).hasMatch();
    }

private:
    bool m_all = false;
    bool m_dotOptional = false;
    QRegularExpression m_expression;
    QRegularExpression m_withoutDot;
};

// Names come in the order users see in their file lists on any machine: every
// character compared by its capital form, whatever the locale.
QString orderKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        c = QChar(static_cast<char16_t>(QChar::toUpper(c.unicode())));
    return key;
}

void sortCaseInsensitive(QStringList &names)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (QString &name : names)
        keyed.emplace_back(orderKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto &[key, name] : keyed)
        names.append(std::move(name));
}

} // namespace

bool matches(const QString &name, const QString &pattern)
{
    return Matcher(pattern).matches(name);
}

QStringList names(const QString &folder, const QString &pattern, Kinds kinds)
{
    QDir::Filters filters = QDir::NoDotAndDotDot;
    switch (kinds) {
    case Kinds::Files:
        filters |= QDir::Files | QDir::Hidden;
        break;
    case Kinds::FilesAndFolders:
        filters |= QDir::Files | QDir::Dirs;
        break;
    case Kinds::Folders:
        filters |= QDir::Dirs;
        break;
    }
    const Matcher matcher(pattern);
    QStringList found;
    // Each listing is a snapshot of its own: another listing started while
    // this one's caller waits cannot move its position.
    QDirIterator it(folder, filters);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (kinds != Kinds::Files && isHidden(name))
            continue;
        if (matcher.matches(name))
            found.append(name);
    }
    sortCaseInsensitive(found);
    return found;
}

} // namespace DirectoryListing
