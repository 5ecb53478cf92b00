// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

// The name the "Application Error" box gives the conversion, whichever front
// end runs it, so a command-line failure names the step the window would.
inline constexpr QStringView ConvertErrorLocation = u"PushButton2_Click";

// The steps of "Start Converting To PDF" that can fail, by the numbers its
// error box and the command line's failed lines show. The run, the printer
// stage and the rasteriser stage all report under these numbers.
enum class ConvertStep : int
{
    // Each entry, in the run.
    ShowBusyPointer = 106,
    ShowProgress = 108,
    ReadEntry = 110,
    // No PDF path: the name has no "." to split it into base name and extension.
    MakeOutputPath = 126,

    // The printer's handshake: where the next PDF goes, written to its key.
    OpenWriterKey = 128,
    RecordOutputFile = 132,
    RecordBypassSaveAs = 136,

    // The rasteriser: the script turns the staged copy into one page.
    ClearStagingFolder = 146, // the last entry's copy and pages
    ShowBusyScreenPointer = 150,
    CopyInput = 152,
    AwaitStagedCopy = 154, // the staged copy is there and whole
    ShowBusyScreenPointerAgain = 162,
    AwaitScript = 164, // the script ends and removes the staged copy

    // The printer: the page printed to the PDF writer.
    FindPage = 170,
    SelectPdfWriter = 174,
    PdfWriterMissing = 176,
    LoadPage = 178,
    SetPixelScale = 180,
    PaintPage = 182,
    EndDocument = 184, // the job handed to the printer program
    DeletePage = 190,
    AwaitPdf = 192, // the printer program's job ends with the PDF in place

    // Each entry ends.
    ResetScreenPointer = 196,

    // The run ends.
    ResetPointer = 200,
    ResetProgress = 202,
};
