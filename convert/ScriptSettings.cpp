#include "convert/ScriptSettings.h"

#include "platform/keystore/PaperSize.h"

#include <QStringList>

using namespace Qt::StringLiterals;

ScriptSettings ScriptSettings::fromPrinterKey(const RegistryStore &store)
{
    ScriptSettings settings;
    // Whole points, as the printer program measures its paper.
    settings.pagePoints = PaperSize::forPdfWriter(store);
    settings.options = PdfWriterOptions::read(store);
    return settings;
}

QString ScriptSettings::pageFileName() const
{
    if (options.vectorPages)
        return u"current.pdf"_s;
    return options.compression == PdfWriterOptions::Compression::Lossless ? u"current.png"_s
                                                                          : u"current.jpg"_s;
}

const QStringList &ScriptSettings::allPageFileNames()
{
    static const QStringList names{u"current.jpg"_s, u"current.png"_s, u"current.pdf"_s};
    return names;
}

QList<QPair<QByteArray, QByteArray>> ScriptSettings::environment() const
{
    const QByteArray format = options.vectorPages ? "pdf"
                              : options.compression == PdfWriterOptions::Compression::Lossless
                                  ? "png"
                                  : "jpeg";
    return {
        {"EPS2JPG_PAGE_POINTS",
         QByteArray::number(pagePoints.width()) + ' ' + QByteArray::number(pagePoints.height())},
        {"EPS2JPG_PAGE", options.page == PdfWriterOptions::Page::Figure ? "figure" : "paper"},
        {"EPS2JPG_FORMAT", format},
        {"EPS2JPG_DPI", QByteArray::number(options.resolution)},
    };
}
