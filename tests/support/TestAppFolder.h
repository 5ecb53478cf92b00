// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A temporary application folder: tests put into it the files that ship
// beside the program (copied from the build's staging folder) or their own.
class TestAppFolder
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

    // Copies a file or folder that ships beside the program.
    void addShipped(const QString &relative)
    {
        const QString source = builtStageDir() + u'/' + relative;
        ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
        copy(source, filePath(relative));
    }

    void write(const QString &relative, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(filePath(relative)).path());
        ASSERT_TRUE(writeFile(filePath(relative), content)) << relative.toStdString();
    }

    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(filePath(relative))); }

private:
    static void copy(const QString &source, const QString &target)
    {
        const QFileInfo info(source);
        if (info.isDir()) {
            QDir().mkpath(target);
            const QStringList names =
                QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &name : names)
                copy(source + u'/' + name, target + u'/' + name);
            return;
        }
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }

    QTemporaryDir m_dir;
};
