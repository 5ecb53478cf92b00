// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <sys/types.h>

// The worker's socket: a path in a folder of this user's that no one else
// may open, where only this user's programs are let in. The path is the
// worker's as long as the socket it made stands there: once it is removed
// or replaced, another worker or the owner has taken the place over, and
// the worker leaves the new one alone.
class ListeningSocket
{
public:
    explicit ListeningSocket(std::string path);
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;
    ~ListeningSocket();

    // Listens on the path, without blocking; "" when it does, else why not.
    std::string listen();
    // The next client of this user's that is waiting, or -1 when none is.
    int acceptFromThisUser();
    bool isOurs() const;
    // Stops listening, and removes the path while it is still ours.
    void close();

    // For a job's child, which closes it.
    int fd() const { return m_fd; }

private:
    std::string whyFolderIsNotPrivate() const;
    std::string bindTakingOverStale();

    std::string m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
