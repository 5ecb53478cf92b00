// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptSettings.h"

#include "convert/EpsHeader.h"
#include "convert/StagingFolder.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// An unset variable, one that is not a whole number, or one outside least to most inclusive gives
// the fallback: EPS2JPG_QUALITY=0 or =abc both give 90.
qint64 numberFromEnvironment(const char *name, qint64 least, qint64 most, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value >= least && value <= most ? value : fallback;
}

// As short as the number allows and read back exactly, in a form both the
// shell's checks and PostScript accept.
QByteArray points(double value)
{
    // The shortest digits that read back as the same double: 612.5 stays "612.5" and 0.1 stays
    // "0.1"; the result is all ASCII, so Latin-1 loses nothing.
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
}

} // namespace

ScriptSettings ScriptSettings::from(const PrinterPreferences &preferences)
{
    // Only the paper and the writer options come from the preferences; the limits and quality keep
    // the defaults their member initialisers read from the environment.
    ScriptSettings settings;
    settings.pagePoints = preferences.paperPoints;
    settings.options = preferences.options;
    return settings;
}

std::chrono::seconds ScriptSettings::defaultTimeLimit()
{
    return std::chrono::seconds(numberFromEnvironment("EPS2JPG_TIMEOUT", 1, 999999, 120));
}

qint64 ScriptSettings::defaultMemoryKb()
{
    return numberFromEnvironment("EPS2JPG_MEMORY_KB", 1, 999999999, 2 * 1024 * 1024);
}

int ScriptSettings::defaultJpegQuality()
{
    return int(numberFromEnvironment("EPS2JPG_QUALITY", 1, 100, 90));
}

QStringList ScriptSettings::pageFileNames() const
{
    // A vector page wins over the compression setting, here as in the format handed to the script.
    if (options.vectorPages)
        return {StagingFolder::PdfPageName};
    if (options.compression == PdfWriterOptions::Compression::Lossless)
        return {StagingFolder::PngPageName, StagingFolder::PamPageName};
    return {StagingFolder::JpegPageName};
}

ChildEnvironment ScriptSettings::environment(const EpsHeader &header) const
{
    const QByteArray format = options.vectorPages ? "pdf"
                              : options.compression == PdfWriterOptions::Compression::Lossless
                                  ? "png"
                                  : "jpeg";
    QByteArray box;
    // Without a box, EPS2JPG_BOX is set but empty; with one, it is four numbers x0 y0 x1 y1 joined
    // by spaces, such as "0 0 612.5 792".
    if (header.box)
        box = points(header.box->x0) + ' ' + points(header.box->y0) + ' ' + points(header.box->x1) +
              ' ' + points(header.box->y1);
    // EPS2JPG_SOURCE holds the PostScript's offset and length only when the header has no refusal;
    // a refused file gets the reason in EPS2JPG_REFUSED and an empty source instead.
    return {
        {"EPS2JPG_PAGE_POINTS",
         QByteArray::number(pagePoints.width()) + ' ' + QByteArray::number(pagePoints.height())},
        {"EPS2JPG_PAGE", options.page == PdfWriterOptions::Page::Figure ? "figure" : "paper"},
        {"EPS2JPG_FORMAT", format},
        {"EPS2JPG_DPI", QByteArray::number(options.resolution)},
        {"EPS2JPG_QUALITY", QByteArray::number(jpegQuality)},
        {"EPS2JPG_TIMEOUT", QByteArray::number(qint64(timeLimit.count()))},
        {"EPS2JPG_MEMORY_KB", QByteArray::number(memoryKb)},
        {"EPS2JPG_REFUSED", header.refusal.toUtf8()},
        {"EPS2JPG_SOURCE", header.refusal.isEmpty() ? QByteArray::number(header.offset) + ' ' +
                                                          QByteArray::number(header.length)
                                                    : QByteArray()},
        {"EPS2JPG_BOX", box},
    };
}
