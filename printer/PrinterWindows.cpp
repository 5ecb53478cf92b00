#include "PrinterWindows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Where the module is: beside the program, whatever its current folder.
QString modulePath()
{
    return QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).absolutePath() +
           u"/quillmark-pdf-writer-windows.so"_s;
}

QFunctionPointer entry(const char *name)
{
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

template <typename Function> Function *resolved(const char *name)
{
    return reinterpret_cast<Function *>(entry(name));
}

} // namespace

namespace PrinterWindows {

std::unique_ptr<QCoreApplication> application(int &argc, char **argv)
{
    return std::unique_ptr<QCoreApplication>(
        resolved<QCoreApplication *(int &, char **)>("quillmarkApplication")(argc, argv));
}

void showPreferences()
{
    resolved<void()>("quillmarkShowPreferences")();
}

QString askWhereToSave(const QString &proposal)
{
    QString chosen;
    resolved<void(const QString &, QString &)>("quillmarkAskWhereToSave")(proposal, chosen);
    return chosen;
}

DecodedImage decode(const QByteArray &file)
{
    DecodedImage image;
    QString error;
    if (!resolved<bool(const QByteArray &, DecodedImage &, QString &)>("quillmarkDecodeImage")(
            file, image, error))
        throw std::runtime_error(error.toStdString());
    return image;
}

} // namespace PrinterWindows
