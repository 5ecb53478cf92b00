#pragma once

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

// Bare names of the entries of `folder` matching `pattern`. A folder that
// does not exist or cannot be read lists nothing. Sockets, pipes, devices and
// dangling links are not plain files and never listed.
QStringList names(const QString &folder, const QString &pattern, Kinds kinds);

// Whether `name` matches the wildcard `pattern`.
bool matches(const QString &name, const QString &pattern);

// A name that begins with "." is hidden; this system has no other mark.
inline bool isHidden(const QString &name)
{
    return name.startsWith(u'.');
}

} // namespace DirectoryListing
