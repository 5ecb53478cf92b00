#pragma once

#include <QByteArray>
#include <QString>

// Puts `bytes` at `path` all at once: they are written to a new temporary file
// in the same folder, which then takes the place of whatever has the name. A
// reader never finds half a file there, a failed write leaves an earlier file
// as it was, and a symbolic link at `path` is replaced, never followed.
// Returns "" on success, otherwise the reason in one line, in the system's
// own words where the system refused.
QString publishFile(const QString &path, const QByteArray &bytes);
