// SPDX-License-Identifier: GPL-3.0-or-later
// The module of the printer's windows and image readers, loaded by
// PrinterWindows; these are its entry points (WindowsEntryPoints).

#include "keystore/IniRegistryStore.h"
#include "PreferencesDialog.h"
#include "SaveAsDialog.h"
#include "SingleWindow.h"
#include "WindowsEntryPoints.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <type_traits>

using namespace Qt::StringLiterals;

extern "C" {

Q_DECL_EXPORT QCoreApplication *quillmarkApplication(int &argc, char **argv)
{
    auto *application = new QApplication(argc, argv);
    // The save dialog too shows the program's icon, not the toolkit's.
    QGuiApplication::setWindowIcon(QIcon(u":/quillmark/pressling-256.png"_s));
    return application;
}

// One preferences window per session: a second call brings the first
// forward, so that two windows never undo each other's changes.
Q_DECL_EXPORT void quillmarkShowPreferences()
{
    PreferencesDialog::identifyApplication();
    SingleWindow once(QString::fromUtf16(PreferencesDialog::DesktopEntry));
    if (!once.claim())
        return;
    IniRegistryStore store;
    PreferencesDialog dialog(store);
    QObject::connect(&once, &SingleWindow::raiseRequested, &dialog, [&dialog] {
        dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
    });
    QObject::connect(&dialog, &QDialog::finished, qApp, &QCoreApplication::quit);
    dialog.open();
    QApplication::exec();
}

Q_DECL_EXPORT void quillmarkAskWhereToSave(const QString &proposal, QString &chosen)
{
    chosen = askWhereToSave(proposal);
}

// Grey stays grey, colour is 8-bit RGB, and transparency is laid over white
// paper, as a printer would.
Q_DECL_EXPORT bool quillmarkDecodeImage(const QByteArray &file, DecodedImage &decoded,
                                        QString &error)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The decoder's own complaints (libjpeg's, say) would come before the
    // reason, which must be the one line the sender reads.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QImage image = reader.read();
    qInstallMessageHandler(previous);
    if (image.isNull()) {
        error = QStringLiteral("the image cannot be read: ") + reader.errorString();
        return false;
    }
    const bool grey = image.allGray();
    if (image.hasAlphaChannel()) {
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        image = paper;
    }
    const QImage flat =
        image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    decoded.width = flat.width();
    decoded.height = flat.height();
    decoded.channels = grey ? 1 : 3;
    const qsizetype rowBytes = qsizetype(flat.width()) * decoded.channels;
    decoded.samples.reserve(rowBytes * flat.height());
    for (int y = 0; y < flat.height(); ++y)
        decoded.samples.append(reinterpret_cast<const char *>(flat.constScanLine(y)), rowBytes);
    return true;
}

} // extern "C"

static_assert(std::is_same_v<decltype(quillmarkApplication), WindowsEntryPoints::Application>);
static_assert(
    std::is_same_v<decltype(quillmarkShowPreferences), WindowsEntryPoints::ShowPreferences>);
static_assert(
    std::is_same_v<decltype(quillmarkAskWhereToSave), WindowsEntryPoints::AskWhereToSave>);
static_assert(std::is_same_v<decltype(quillmarkDecodeImage), WindowsEntryPoints::DecodeImage>);
