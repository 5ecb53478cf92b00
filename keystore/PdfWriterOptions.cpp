// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PdfWriterOptions.h"

#include "keystore/PdfWriterKey.h"
#include "keystore/RegistryStore.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Values are compared whole: " 300" or "300dpi" is not a resolution.
int resolutionOf(const std::optional<QString> &value, int fallback)
{
    // Four characters cover every value up to MaxResolution (1200), so a longer string falls back
    // at once. "0300" still passes and reads as 300.
    if (!value || value->isEmpty() || value->size() > 4)
        return fallback;
    for (const QChar c : *value) {
        // Only ASCII digits pass. A sign, a space or a unit gives the fallback before toInt() is
        // asked.
        if (c < u'0' || c > u'9')
            return fallback;
    }
    const int dpi = value->toInt();
    // A number outside 72..1200, such as "50", falls back to the default rather than being clamped
    // to the nearest limit.
    if (dpi < PdfWriterOptions::MinResolution || dpi > PdfWriterOptions::MaxResolution)
        return fallback;
    return dpi;
}

} // namespace

PdfWriterOptions PdfWriterOptions::read(const RegistryStore &store)
{
    const auto value = [&store](const QString &name) {
        return store.readValue(PdfWriterKey::KeyPath, name);
    };
    PdfWriterOptions options;
    // Only the exact non-default word changes a setting. Anything else, including a missing value
    // or "Figure" in capitals, keeps the default.
    if (value(PdfWriterKey::Page) == u"figure"_s)
        options.page = Page::Figure;
    if (value(PdfWriterKey::Compression) == u"lossless"_s)
        options.compression = Compression::Lossless;
    // The struct's default of 300 is the fallback, so an unreadable resolution leaves 300.
    options.resolution = resolutionOf(value(PdfWriterKey::Resolution), options.resolution);
    options.vectorPages = value(PdfWriterKey::VectorPages) == u"1"_s;
    return options;
}

QString PdfWriterOptions::write(RegistryStore &store) const
{
    // The key is made before any value is written, so the first write on a fresh store finds it in
    // place.
    if (QString why = store.createKey(PdfWriterKey::KeyPath); !why.isEmpty())
        return why;
    const std::pair<QString, QString> values[] = {
        {PdfWriterKey::Page, page == Page::Figure ? u"figure"_s : u"paper"_s},
        {PdfWriterKey::Compression,
         compression == Compression::Lossless ? u"lossless"_s : u"jpeg"_s},
        {PdfWriterKey::Resolution, QString::number(resolution)},
        {PdfWriterKey::VectorPages, vectorPages ? u"1"_s : u"0"_s},
    };
    // Writing stops at the first failure. The values written before it stay, so the key may then
    // hold a mix of new and old values.
    for (const auto &[name, text] : values) {
        if (QString why = store.writeValue(PdfWriterKey::KeyPath, name, text); !why.isEmpty())
            return why;
    }
    return {};
}
