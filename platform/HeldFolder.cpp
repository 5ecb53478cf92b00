// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/HeldFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// handlePath() builds paths with this prefix and handleIn() reads the descriptor number back out
// of them.
const QString HandlePrefix = u"/proc/self/fd/"_s;

// One registry record. parent is -1 for a folder from open(); parentDevice and parentInode record
// the parent's identity when makeFolder() ran, so a parent descriptor number that was later reused
// by another folder can be told apart.
struct Held
{
    QString path;
    dev_t device;
    ino_t inode;
    // The held folder it was made in, if any: its loss is the one to tell.
    int parent = -1;
    dev_t parentDevice = 0;
    ino_t parentInode = 0;
};

// Every folder held in this program, by handle: a path through a handle is
// all a stage is given, and it asks here whether the folder is still there.
QMutex registryMutex;
// Keyed by descriptor number, guarded by registryMutex.
QHash<int, Held> registry;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why a folder on the way may not be trusted; "" when it may. The folder
// held itself must be nobody else's to write to, not even a sticky one.
QString whyUnsafe(const struct stat &info, const QString &path, bool held)
{
    if (!S_ISDIR(info.st_mode))
        return u"%1 is not a folder."_s.arg(shownPath(path));
    // The folder must belong to this user or to root.
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return u"The folder %1 belongs to another user."_s.arg(shownPath(path));
    const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool stickyOfRoot = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    // A root-owned sticky folder that others may write, such as one with mode 1777, may be passed
    // through on the way but never held itself.
    if (othersMayWrite && (held || !stickyOfRoot))
        return u"The folder %1 may be written by other users."_s.arg(shownPath(path));
    return {};
}

QString whyLostOf(int fd, const Held &held)
{
    struct stat now
    {
    };
    // A link count of 0 means the folder was removed and lives on only through the descriptor.
    if (::fstat(fd, &now) != 0 || now.st_nlink == 0)
        return u"The folder %1 was removed while in use."_s.arg(shownPath(held.path));
    struct stat named
    {
    };
    // The recorded path is looked at without following links, so a link put in its place is
    // noticed, and a different folder moved there differs in device or inode.
    if (::lstat(QFile::encodeName(held.path).constData(), &named) != 0)
        return u"The folder %1 was removed or moved while in use."_s.arg(shownPath(held.path));
    if (S_ISLNK(named.st_mode))
        return u"The folder %1 was replaced by a link while in use."_s.arg(shownPath(held.path));
    if (named.st_dev != held.device || named.st_ino != held.inode)
        return u"The folder %1 was replaced while in use."_s.arg(shownPath(held.path));
    return {};
}

// Opens `name` in the folder `parent` as a folder, never through a link.
int openFolderAt(int parent, const QByteArray &name)
{
    // O_NOFOLLOW makes the open fail on a link, and O_CLOEXEC keeps the descriptor from being
    // inherited across exec.
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

HeldFolder::~HeldFolder()
{
    close();
}

// The source is left at -1, so its destructor neither closes nor unregisters the descriptor now
// owned here.
HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)),
      m_device(other.m_device), m_inode(other.m_inode)
{}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        // Releases this object's own descriptor and registry entry before taking over the other's.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

void HeldFolder::close()
{
    if (m_fd < 0)
        return;
    {
        const QMutexLocker lock(&registryMutex);
        // The entry goes before the descriptor is closed: once it is closed, its number can be
        // reused by a new folder, and that folder's registration must not be removed here.
        registry.remove(m_fd);
    }
    ::close(std::exchange(m_fd, -1));
}

HeldFolder HeldFolder::open(const QString &path, Missing missing, QString *why)
{
    // Absolute and cleaned, so ".." parts are settled in the text before anything is looked up.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The part that stands is taken where it really is, links resolved; the
    // rest is made below it.
    QString standing = clean;
    QStringList toMake;
    struct stat info
    {
    };
    // Walks up to the nearest part that exists. For "/home/u/a/b" with only "/home/u" present,
    // toMake becomes ["a", "b"] and standing "/home/u".
    while (::lstat(QFile::encodeName(standing).constData(), &info) != 0) {
        // Stops on any error other than a missing entry, or once even "/" cannot be looked at.
        if (errno != ENOENT || standing == u"/"_s) {
            *why =
                u"The folder %1 cannot be opened: %2."_s.arg(shownPath(clean), systemReason(errno));
            return {};
        }
        toMake.prepend(QFileInfo(standing).fileName());
        standing = QFileInfo(standing).path();
    }
    if (!toMake.isEmpty() && missing == Missing::Refuse) {
        *why = u"The folder %1 does not exist."_s.arg(shownPath(clean));
        return {};
    }
    char real[PATH_MAX];
    // Links are resolved only in the part that exists; the parts still to make are added after it
    // by name.
    if (!::realpath(QFile::encodeName(standing).constData(), real)) {
        *why = u"The folder %1 cannot be opened: %2."_s.arg(shownPath(clean), systemReason(errno));
        return {};
    }
    QStringList names = QFile::decodeName(real).split(u'/', Qt::SkipEmptyParts);
    // Names from this index on are the ones that may have to be made.
    const qsizetype firstMade = names.size();
    names += toMake;

    HeldFolder folder;
    // The descent starts at "/" and opens each name relative to the folder before it, never
    // through a link.
    folder.m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.m_path = u"/"_s;
    // The pass with i = -1 opens nothing and only checks the root itself.
    for (qsizetype i = -1; i < names.size(); ++i) {
        if (i >= 0) {
            const QByteArray name = QFile::encodeName(names.at(i));
            folder.m_path = QDir::cleanPath(folder.m_path + u'/' + names.at(i));
            // EEXIST is accepted, since the folder may appear in the meantime; the open and the
            // checks that follow judge it like any other.
            if (i >= firstMade && ::mkdirat(folder.m_fd, name.constData(), 0700) != 0 &&
                errno != EEXIST) {
                *why = u"The folder %1 cannot be created: %2."_s.arg(shownPath(folder.m_path),
                                                                     systemReason(errno));
                return {};
            }
            const int next = openFolderAt(folder.m_fd, name);
            if (next < 0) {
                *why = errno == ENOTDIR ? u"%1 is not a folder."_s.arg(shownPath(folder.m_path))
                                        : u"The folder %1 cannot be opened: %2."_s.arg(
                                              shownPath(folder.m_path), systemReason(errno));
                return {};
            }
            ::close(folder.m_fd);
            folder.m_fd = next;
        }
        if (::fstat(folder.m_fd, &info) != 0) {
            *why = u"The folder %1 cannot be opened: %2."_s.arg(shownPath(folder.m_path),
                                                                systemReason(errno));
            return {};
        }
        // Every folder on the way is checked, but only the last one, the folder held, is refused
        // for being sticky and writable by others.
        if (QString unsafe = whyUnsafe(info, folder.m_path, i == names.size() - 1);
            !unsafe.isEmpty()) {
            *why = unsafe;
            return {};
        }
    }
    folder.m_device = info.st_dev;
    folder.m_inode = info.st_ino;
    const QMutexLocker lock(&registryMutex);
    // Registered with no parent: chains in whyLostFor() end here.
    registry.insert(folder.m_fd, {folder.m_path, folder.m_device, folder.m_inode});
    return folder;
}

HeldFolder HeldFolder::makeFolder(const QString &name, QString *why, bool *existed) const
{
    const QString path = m_path + u'/' + name;
    const QByteArray native = QFile::encodeName(name);
    // existed says whether the name was already taken; the call fails even then, so only a folder
    // this call made is ever returned.
    if (existed)
        *existed = false;
    if (::mkdirat(m_fd, native.constData(), 0700) != 0) {
        if (existed)
            *existed = errno == EEXIST;
        *why = u"The folder %1 cannot be created: %2."_s.arg(shownPath(path), systemReason(errno));
        return {};
    }
    HeldFolder folder;
    folder.m_fd = openFolderAt(m_fd, native);
    folder.m_path = path;
    struct stat info
    {
    };
    if (folder.m_fd < 0 || ::fstat(folder.m_fd, &info) != 0) {
        *why = u"The folder %1 cannot be opened: %2."_s.arg(shownPath(path), systemReason(errno));
        return {};
    }
    if (QString unsafe = whyUnsafe(info, path, true); !unsafe.isEmpty()) {
        *why = unsafe;
        return {};
    }
    folder.m_device = info.st_dev;
    folder.m_inode = info.st_ino;
    const QMutexLocker lock(&registryMutex);
    // The parent's descriptor and identity let whyLostFor() walk from this folder up to the one it
    // was made in.
    registry.insert(folder.m_fd,
                    {folder.m_path, folder.m_device, folder.m_inode, m_fd, m_device, m_inode});
    return folder;
}

QString HeldFolder::handlePath() const
{
    // Descriptor 9 gives "/proc/self/fd/9"; the path is valid only while this folder is held.
    return HandlePrefix + QString::number(m_fd);
}

QString HeldFolder::whyLost() const
{
    if (m_fd < 0)
        return u"No folder is held."_s;
    // Built from this object's own fields, without a parent, so only this folder is checked.
    return whyLostOf(m_fd, {m_path, m_device, m_inode});
}

int HeldFolder::handleIn(const QString &path)
{
    if (!path.startsWith(HandlePrefix))
        return -1;
    // The number ends at the next "/" or at the end: "/proc/self/fd/12/out.pdf" and
    // "/proc/self/fd/12" both give 12.
    const qsizetype end = path.indexOf(u'/', HandlePrefix.size());
    bool number = false;
    const int fd =
        path.mid(HandlePrefix.size(), end < 0 ? -1 : end - HandlePrefix.size()).toInt(&number);
    if (!number)
        return -1;
    const QMutexLocker lock(&registryMutex);
    // A descriptor that is not registered as a held folder gives -1.
    return registry.contains(fd) ? fd : -1;
}

QString HeldFolder::whyLostFor(const QString &path)
{
    // The folders it was made in come first: a run folder removed or
    // replaced is what the user did, not the loss of each folder inside.
    std::vector<std::pair<int, Held>> chain;
    const int handle = handleIn(path);
    {
        const QMutexLocker lock(&registryMutex);
        // Follows parent descriptors upward until one is not registered or the chain reaches a
        // folder from open().
        for (int fd = handle; fd >= 0;) {
            const auto found = registry.constFind(fd);
            if (found == registry.cend())
                break;
            // A parent descriptor whose number now holds a different folder ends the chain there.
            if (!chain.empty() && (found->device != chain.back().second.parentDevice ||
                                   found->inode != chain.back().second.parentInode))
                break;
            chain.emplace_back(fd, *found);
            fd = found->parent;
        }
    }
    // Checks from the outermost folder inward and returns the first reason found.
    for (auto held = chain.crbegin(); held != chain.crend(); ++held) {
        if (QString why = whyLostOf(held->first, held->second); !why.isEmpty())
            return why;
    }
    return {};
}

QString HeldFolder::shown(const QString &path)
{
    // A path that is not through a held handle is returned unchanged.
    const int fd = handleIn(path);
    if (fd < 0)
        return path;
    const QString prefix = HandlePrefix + QString::number(fd);
    const QMutexLocker lock(&registryMutex);
    // "/proc/self/fd/12/out.pdf" becomes the held folder's recorded path followed by "/out.pdf".
    return registry.value(fd).path + path.mid(prefix.size());
}
