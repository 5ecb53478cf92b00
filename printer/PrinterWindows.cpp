// SPDX-License-Identifier: GPL-3.0-or-later

#include "PrinterWindows.h"

#include "WindowsEntryPoints.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Where the module is: beside the program, whatever its current folder.
QString modulePath()
{
    // /proc/self/exe resolves to the running program's real file, so the module is found beside
    // the program, not in the current folder.
    return QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).absolutePath() + u'/' +
           QString::fromUtf16(WindowsEntryPoints::ModuleFileName);
}

QFunctionPointer entry(const char *name)
{
    // Static, so the module is loaded once per process. A failed load is tried again on the next
    // call, because isLoaded() is still false.
    static QLibrary module(modulePath());
    if (!module.isLoaded() && !module.load()) {
        throw std::runtime_error("cannot load the printer's windows: " +
                                 module.errorString().toStdString());
    }
    const QFunctionPointer function = module.resolve(name);
    if (!function)
        throw std::runtime_error(std::string("the printer's windows lack ") + name);
    return function;
}

// The caller's Function type must match the exported symbol. Nothing checks this.
template <typename Function> Function *resolved(const char *name)
{
    return reinterpret_cast<Function *>(entry(name));
}

} // namespace

namespace PrinterWindows {

using namespace WindowsEntryPoints;

std::unique_ptr<QCoreApplication> application(int &argc, char **argv)
{
    // The caller's unique_ptr owns the application the module makes.
    return std::unique_ptr<QCoreApplication>(resolved<Application>(ApplicationName)(argc, argv));
}

void showPreferences()
{
    resolved<ShowPreferences>(ShowPreferencesName)();
}

QString askWhereToSave(const QString &proposal)
{
    QString chosen;
    // The module fills chosen in place, and it stays empty when nothing is chosen.
    resolved<AskWhereToSave>(AskWhereToSaveName)(proposal, chosen);
    return chosen;
}

DecodedImage decode(const QByteArray &file)
{
    DecodedImage image;
    QString error;
    // The module reports failure through its return value and puts the reason in error, which
    // becomes the exception's message.
    if (!resolved<DecodeImage>(DecodeImageName)(file, image, error))
        throw std::runtime_error(error.toStdString());
    return image;
}

} // namespace PrinterWindows
