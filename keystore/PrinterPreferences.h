// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PdfWriterOptions.h"

#include <QSize>
#include <QString>

class RegistryStore;

// Everything the user sets for the PDF printer, read once when a run starts
// and handed to every stage and every job of that run: a change made in the
// preferences window while a run works is for the next run, never for the
// rest of this one.
struct PrinterPreferences
{
    QString paperName = QStringLiteral("a4"); // lower case, as PaperSize spells it
    QSize paperPoints{595, 842};              // portrait, whole points
    PdfWriterOptions options;

    // The printer's key as it stands now (the paper by PaperSize's rule).
    static PrinterPreferences read(const RegistryStore &store);

    bool operator==(const PrinterPreferences &) const = default;
};
