#pragma once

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
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

    // The folder the build stages the shipped files into.
    static QString shippedFolder()
    {
        const QString staged = qEnvironmentVariable("PRESSLING_STAGE_DIR");
        return staged.isEmpty() ? QStringLiteral(PRESSLING_STAGE_DIR_FALLBACK) : staged;
    }

    // Copies a file or folder that ships beside the program.
    void addShipped(const QString &relative)
    {
        const QString source = shippedFolder() + u'/' + relative;
        ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
        copy(source, filePath(relative));
    }

    void write(const QString &relative, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(filePath(relative)).path());
        QFile file(filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(content);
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
