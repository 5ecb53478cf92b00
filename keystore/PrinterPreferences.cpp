// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PrinterPreferences.h"

#include "keystore/PaperSize.h"

// The paper's name and size are each asked of PaperSize and the options of PdfWriterOptions; every
// default field is overwritten.
PrinterPreferences PrinterPreferences::read(const RegistryStore &store)
{
    PrinterPreferences preferences;
    preferences.paperName = PaperSize::nameForPdfWriter(store);
    preferences.paperPoints = PaperSize::forPdfWriter(store);
    preferences.options = PdfWriterOptions::read(store);
    return preferences;
}
