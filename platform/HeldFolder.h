// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <sys/types.h>

// A folder opened once and reached through that handle while it is held,
// whatever becomes of its name meanwhile. Whoever may write to a folder, or
// to any folder above it, can rename it and put a link to a place of their
// choosing in its stead between two uses; a handle still reaches the folder
// that was checked, and whyLost() tells that its name no longer does.
//
// A folder is held only when it and every folder above it is a real folder
// (links on the way are followed to where they lead, and that is checked),
// owned by this user or by root, and writable by nobody else. Above it, a
// folder of root's with the sticky bit (as /tmp) is accepted too: others may
// add names there, but never rename or remove ours.
class HeldFolder
{
public:
    enum class Missing
    {
        Refuse,
        Create, // made for this user alone, mode 0700, the folders above it too
    };

    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // Holds `path` after the checks above. When it cannot, the result is not
    // held and `why` says why in one sentence.
    static HeldFolder open(const QString &path, Missing missing, QString *why);

    // Makes the folder `name` inside this one, for this user alone, and holds
    // it; a name that exists already fails, and sets `existed` when given.
    HeldFolder makeFolder(const QString &name, QString *why, bool *existed = nullptr) const;

    bool isHeld() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    // The path it was held by, with no trailing "/".
    QString path() const { return m_path; }

    // The folder as a path through its handle, "/proc/self/fd/N". Names below
    // it reach this folder whatever its own name has become, for this program
    // and for a child that keeps the handle open (see handleIn()).
    QString handlePath() const;

    // "" while path() still names this folder; otherwise what became of it,
    // in one sentence.
    QString whyLost() const;

    // The handle of the held folder that `path` (a handlePath() or a name
    // below one) goes through; -1 when it goes through none.
    static int handleIn(const QString &path);
    // whyLost() of the held folder that `path` goes through; "" for any other path.
    static QString whyLostFor(const QString &path);
    // `path` as the user knows it: a handle path becomes the held folder's own.
    static QString shown(const QString &path);

private:
    void close();

    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
