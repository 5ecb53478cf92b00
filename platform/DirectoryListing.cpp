// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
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
// character compared by its capital form, whatever the locale. The name itself
// decides between names with the same capitals.
using Entry = std::pair<QString, QString>;

Entry orderedEntry(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        c = QChar(static_cast<char16_t>(QChar::toUpper(c.unicode())));
    return {std::move(key), name};
}

// A folder read entry by entry as the system lists it. Each entry's type
// comes with its name, so only links (and file systems that keep no type)
// cost a look at the entry itself. Each reader is a snapshot of its own:
// another listing started while this one's caller waits cannot move its
// position.
class FolderReader
{
public:
    explicit FolderReader(const QString &folder)
        : m_folder(::opendir(QFile::encodeName(folder).constData()))
    {}
    ~FolderReader()
    {
        if (m_folder)
            ::closedir(m_folder);
    }
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // The next entry other than "." and ".."; null at the end.
    const dirent *next()
    {
        if (!m_folder)
            return nullptr;
        while (const dirent *entry = ::readdir(m_folder)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                return entry;
        }
        return nullptr;
    }

    // What the entry is, a link's target taken for the link. Only links
    // (and file systems that keep no type) cost a look at the entry itself.
    struct Type
    {
        unsigned char type = DT_UNKNOWN;
        bool link = false;
        int error = 0; // the target could not be looked at
    };
    Type typeOf(const dirent &entry) const
    {
        Type found{entry.d_type, entry.d_type == DT_LNK, 0};
        if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
            struct stat target;
            if (::fstatat(::dirfd(m_folder), entry.d_name, &target, 0) != 0) {
                found.type = DT_UNKNOWN;
                found.error = errno;
            } else {
                found.type = IFTODT(target.st_mode);
            }
        }
        return found;
    }

private:
    DIR *m_folder;
};

// Plain files and folders, links to them included; sockets, pipes, devices
// and dangling links are neither.
bool isOfKind(unsigned char type, Kinds kinds)
{
    switch (kinds) {
    case Kinds::Files:
        return type == DT_REG;
    case Kinds::FilesAndFolders:
        return type == DT_REG || type == DT_DIR;
    case Kinds::Folders:
        return type == DT_DIR;
    }
    return false;
}

QString whyNotAFile(const FolderReader::Type &type)
{
    if (type.error == ENOENT)
        return u"a link that leads nowhere"_s;
    if (type.error != 0)
        return u"a link that cannot be followed: %1"_s.arg(
            QString::fromLocal8Bit(std::strerror(type.error)));
    QString kind;
    switch (type.type) {
    case DT_FIFO:
        kind = u"a named pipe"_s;
        break;
    case DT_SOCK:
        kind = u"a socket"_s;
        break;
    case DT_CHR:
    case DT_BLK:
        kind = u"a device"_s;
        break;
    default:
        kind = u"something"_s;
    }
    return (type.link ? u"a link to "_s : QString()) + kind + u", not a file"_s;
}

// Few enough that what a caller does with each name (a path joined, a
// folder's real path looked up) stays well inside a slice of its time.
constexpr qsizetype HandedOutAtOnce = 256;

} // namespace

std::optional<FolderIdentity> folderIdentity(const QString &path)
{
    struct stat folder;
    if (::stat(QFile::encodeName(path).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(folder.st_dev), quint64(folder.st_ino)};
}

bool matches(const QString &name, const QString &pattern)
{
    return Matcher(pattern).matches(name);
}

// What is read in one piece is sorted at once, a run; when the folder is
// read, the runs are merged a few names at a time. A folder read in one
// piece is one run, and the merge only hands it out.
struct Listing::State
{
    State(const QString &folder, const QString &pattern, Kinds kinds)
        : kinds(kinds), matcher(pattern), entries(folder)
    {}

    void read(QDeadlineTimer deadline);
    void closeRun();
    QStringList merge();
    // Whether run `a`'s next name comes after run `b`'s: the standard heap
    // keeps its greatest first, so this puts the least there.
    bool later(std::size_t a, std::size_t b) const
    {
        return runs[b][positions[b]] < runs[a][positions[a]];
    }

    Kinds kinds;
    Matcher matcher;
    FolderReader entries;
    bool reading = true;
    std::vector<Entry> run;
    using Other = std::pair<Entry, QString>; // and why it is not a file
    std::vector<Other> others;
    std::vector<std::vector<Entry>> runs;
    std::vector<std::size_t> positions;
    // The runs not yet handed out whole, the one with the next name first.
    std::vector<std::size_t> heads;
};

void Listing::State::read(QDeadlineTimer deadline)
{
    do {
        const dirent *entry = entries.next();
        if (!entry) {
            reading = false;
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (kinds != Kinds::Files && isHidden(name))
            continue;
        if (!matcher.matches(name))
            continue;
        const FolderReader::Type type = entries.typeOf(*entry);
        if (isOfKind(type.type, kinds))
            run.push_back(orderedEntry(name));
        else if (kinds == Kinds::Files && type.type != DT_DIR)
            others.push_back({orderedEntry(name), whyNotAFile(type)});
    } while (!deadline.hasExpired());
    closeRun();
    if (!reading) {
        std::sort(others.begin(), others.end(),
                  [](const Other &a, const Other &b) { return a.first < b.first; });
        positions.assign(runs.size(), 0);
        for (std::size_t i = 0; i < runs.size(); ++i)
            heads.push_back(i);
        std::make_heap(heads.begin(), heads.end(),
                       [this](std::size_t a, std::size_t b) { return later(a, b); });
    }
}

void Listing::State::closeRun()
{
    if (run.empty())
        return;
    std::sort(run.begin(), run.end());
    runs.push_back(std::exchange(run, {}));
}

QStringList Listing::State::merge()
{
    const auto later = [this](std::size_t a, std::size_t b) { return this->later(a, b); };
    QStringList names;
    while (!heads.empty() && names.size() < HandedOutAtOnce) {
        std::pop_heap(heads.begin(), heads.end(), later);
        const std::size_t head = heads.back();
        names.append(std::move(runs[head][positions[head]].second));
        if (++positions[head] < runs[head].size())
            std::push_heap(heads.begin(), heads.end(), later);
        else
            heads.pop_back();
    }
    return names;
}

Listing::Listing(const QString &folder, const QString &pattern, Kinds kinds)
    : d(std::make_unique<State>(folder, pattern, kinds))
{}

Listing::~Listing() = default;

QStringList Listing::next(QDeadlineTimer deadline)
{
    if (d->reading) {
        d->read(deadline);
        if (d->reading || deadline.hasExpired())
            return {};
    }
    return d->merge();
}

bool Listing::atEnd() const
{
    return !d->reading && d->heads.empty();
}

QList<PassedOver> Listing::passedOver() const
{
    QList<PassedOver> found;
    for (const State::Other &other : d->others)
        found.append({other.first.second, other.second});
    return found;
}

QStringList names(const QString &folder, const QString &pattern, Kinds kinds)
{
    Listing listing(folder, pattern, kinds);
    QStringList found;
    while (!listing.atEnd())
        found += listing.next();
    return found;
}

} // namespace DirectoryListing
