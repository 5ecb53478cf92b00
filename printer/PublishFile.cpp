#include "PublishFile.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QString publishFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        return u"cannot write %1: it is a folder"_s.arg(path);
    const QFileInfo folder(target.path());
    if (!folder.exists())
        return u"cannot write %1: the folder %2 does not exist"_s.arg(path, folder.filePath());
    if (!folder.isDir())
        return u"cannot write %1: %2 is not a folder"_s.arg(path, folder.filePath());
    QSaveFile file(path);
    // Never write in place: that is what would leave half a PDF behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return u"cannot write %1: %2"_s.arg(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return u"cannot write %1: %2"_s.arg(path, reason);
    }
    if (!file.commit())
        return u"cannot write %1: %2"_s.arg(path, file.errorString());
    return {};
}
