#pragma once

#include "platform/keystore/PdfWriterOptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

class RegistryStore;

// What the rasterising script is told to make for the printer's next page:
// the page size in points, paper or figure, the kind of page and its
// resolution. All of it comes from the virtual printer's key, where the
// printer program reads it too, so the page the script draws is the page the
// printer places: one rule for the paper, kept on our side.
struct ScriptSettings
{
    QSize pagePoints{595, 842}; // A4 when no key is there to ask
    PdfWriterOptions options;

    static ScriptSettings fromPrinterKey(const RegistryStore &store);

    // The file the script leaves in the staging folder.
    QString pageFileName() const;
    // The script's environment entries that carry these settings.
    QList<QPair<QByteArray, QByteArray>> environment() const;

    // Every name the script may leave a page under, so a stale one of any
    // kind can be cleared before an entry.
    static const QStringList &allPageFileNames();
};
