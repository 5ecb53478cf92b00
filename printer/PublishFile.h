// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PrintJobDescription.h"

#include <functional>
#include <optional>
#include <QString>

// Puts a file at `path` all at once: `write` writes it to the descriptor of
// a new file in the same folder (returning "" or why it could not), nameless
// where the file system allows, which then takes the place of whatever has
// the name. A program killed while it writes leaves no file behind. A reader never finds half a
// file there, a failed write leaves an earlier file as it was, and a symbolic link at `path` is
// replaced, never followed. Returns "" on success, otherwise the reason in one line, in the
// system's own words where the system refused.
//
// `mayPublish`, when given, is asked last, just before the file takes its
// place: a reason it returns fails the publishing and leaves `path` as it was.
//
// The folder is opened once and every name is looked up in it, so the file
// lands in that folder whatever becomes of its path meanwhile; with
// `folderHeld`, only when it is that folder (by device and inode), the one
// the sender holds.
QString publishFile(const QString &path, const std::function<QString(int fd)> &write,
                    const std::function<QString()> &mayPublish = {},
                    const std::optional<PrintJobDescription::Folder> &folderHeld = {});
