// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Writes `contents` to `path`, replacing what was there; an executable file
// can be run by its owner, group and others. Returns whether it worked.
inline bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(contents) != contents.size())
        return false;
    file.close();
    if (!executable)
        return true;
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::ExeOther);
}

// The whole file; empty when it cannot be read (or does not exist yet).
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder where the build put the programs and the files that ship beside
// them. ctest names it in PRESSLING_STAGE_DIR; a test program started by hand
// falls back on the folder it was built with.
// The rasterising script and the PostScript files it runs, as they ship in
// the program's folder.
inline const QStringList ShippedScript{
    QStringLiteral("ps/eps2jpg.sh"), QStringLiteral("ps/place.ps"),
    QStringLiteral("ps/smooth-hairlines.ps"), QStringLiteral("ps/crisp-dots.ps"),
    QStringLiteral("ps/find-cmyk.ps")};

inline QString builtStageDir()
{
    const QString named = qEnvironmentVariable("PRESSLING_STAGE_DIR");
    return named.isEmpty() ? QStringLiteral(PRESSLING_BUILT_STAGE_DIR) : named;
}
