// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <optional>
#include <QDeadlineTimer>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// Listing a folder the way users of the program have always seen it: names
// matched by wildcards without regard to letter case ("*" any run, "?" one
// character, "*.*" every name with or without a dot), returned in
// case-insensitive alphabetical order so every run lists the same.
namespace DirectoryListing {

enum class Kinds
{
    Files,           // plain files, hidden ones too
    FilesAndFolders, // plain files and folders, hidden ones left out
    Folders,         // folders (links to folders too), hidden ones left out
};

// An entry a listing of files leaves out although its name matches: a pipe, a
// socket, a device, or a link that leads to one of those or nowhere.
struct PassedOver
{
    QString name;
    QString why; // e.g. "a named pipe, not a file"
};

// Bare names of the entries of `folder` matching `pattern`. A folder that
// does not exist or cannot be read lists nothing. Sockets, pipes, devices and
// dangling links are not plain files and never listed.
QStringList names(const QString &folder, const QString &pattern, Kinds kinds);

// The same listing a piece at a time, for scans on the window's thread:
// reading and ordering a folder of 100,000 names takes far longer than the
// window may stand still, so the caller lets it catch up between pieces.
class Listing
{
public:
    Listing(const QString &folder, const QString &pattern, Kinds kinds);
    ~Listing();
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    // The next names in order, a few hundred at most, so that the caller's
    // work on them is small too. While the folder is still being read, each
    // call reads until `deadline` (one entry at least) and hands out nothing:
    // no name can be placed before the last one is known.
    QStringList next(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Every name has been handed out.
    bool atEnd() const;

    // With Kinds::Files, the matching entries that are neither files nor
    // folders, in the listing's order; whole once atEnd().
    QList<PassedOver> passedOver() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// A folder as the system knows it, whatever path or link leads to it.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderIdentity &, const FolderIdentity &) = default;
};

// The identity of the folder at `path`, links followed; none when there is
// no folder there.
std::optional<FolderIdentity> folderIdentity(const QString &path);

inline size_t qHash(const FolderIdentity &folder, size_t seed = 0)
{
    return qHashMulti(seed, folder.device, folder.inode);
}

// Whether `name` matches the wildcard `pattern`.
bool matches(const QString &name, const QString &pattern);

// A name that begins with "." is hidden; this system has no other mark.
inline bool isHidden(const QString &name)
{
    return name.startsWith(u'.');
}

} // namespace DirectoryListing
