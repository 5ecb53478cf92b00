// SPDX-License-Identifier: GPL-3.0-or-later

#include "ListeningSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Examples: "a/b" gives "a", "/s" gives "/", and "s" gives ".".
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the closing null too. This relies on listen having rejected a path as long as
    // sun_path, before this is called.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool bindTo(int fd, const sockaddr_un &address)
{
    return bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

} // namespace

ListeningSocket::ListeningSocket(std::string path) : m_path(std::move(path)) {}

ListeningSocket::~ListeningSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ListeningSocket::listen()
{
    // The folder is checked before anything is made, so no socket ever appears in a folder others
    // can open.
    if (const std::string why = whyFolderIsNotPrivate(); !why.empty())
        return why;
    if (m_path.size() >= sizeof(sockaddr_un::sun_path))
        return "the socket's path is too long: " + m_path;

    // Non-blocking, so accept4 returns at once when no client waits, and acceptFromThisUser can
    // answer -1.
    m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return std::string("cannot make a socket: ") + std::strerror(errno);
    if (const std::string why = bindTakingOverStale(); !why.empty())
        return why;
    chmod(m_path.c_str(), 0600);
    struct stat info
    {
    };
    // The socket's device and inode are kept so isOurs can later tell whether this same file still
    // stands at the path.
    if (::listen(m_fd, 16) != 0 || lstat(m_path.c_str(), &info) != 0)
        return "cannot listen on " + m_path + ": " + std::strerror(errno);
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return {};
}

std::string ListeningSocket::whyFolderIsNotPrivate() const
{
    const std::string folder = folderOf(m_path);
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return "the socket's folder " + folder +
               " must be a folder of this user's that no one else may open (mode 0700)";
    return {};
}

std::string ListeningSocket::bindTakingOverStale()
{
    const sockaddr_un address = addressOf(m_path);
    if (bindTo(m_fd, address))
        return {};
    if (errno != EADDRINUSE)
        return "cannot use " + m_path + ": " + std::strerror(errno);
    // A socket left by a worker that was killed: nobody answers on it. One
    // that answers is another worker's, and stays.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // The probe blocks. Only ECONNREFUSED counts as stale; any other failure leaves the path alone
    // as in use.
    const bool answered =
        connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const bool stale = !answered && errno == ECONNREFUSED;
    ::close(probe);
    struct stat info
    {
    };
    // A path that is not a socket, or whose socket answered, is never unlinked.
    if (lstat(m_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !stale)
        return m_path + " is in use";
    unlink(m_path.c_str());
    if (!bindTo(m_fd, address))
        return "cannot use " + m_path + ": " + std::strerror(errno);
    return {};
}

int ListeningSocket::acceptFromThisUser()
{
    for (;;) {
        // Clients of other users are closed and the loop takes the next one. It returns -1 once
        // the queue is empty or accept fails.
        const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return -1;
        // Only this user's programs may hand the worker a job.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid())
            return client;
        ::close(client);
    }
}

bool ListeningSocket::isOurs() const
{
    struct stat info
    {
    };
    // A path that exists but has another device or inode was replaced, and is not ours.
    return lstat(m_path.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

void ListeningSocket::close()
{
    // The path is unlinked only while it is still ours, so a successor's socket survives this
    // close.
    if (m_fd >= 0 && isOurs())
        unlink(m_path.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
