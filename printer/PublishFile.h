#pragma once

#include <QByteArray>
#include <QString>

// Puts `bytes` at `path` all at once: they are written to a temporary file in
// the same folder, which then takes the place of any file at `path`. A reader
// never finds half a file there, and a failed write leaves an earlier file as
// it was. Returns "" on success, otherwise the reason in one line.
QString publishFile(const QString &path, const QByteArray &bytes);
