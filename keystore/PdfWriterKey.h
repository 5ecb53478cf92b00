// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The names the program and the printer program "Quillmark PDF Writer" agree
// on: the printer's device name, its key in the per-user store, and the
// values under that key. The key holds what the user sets and where the next
// PDF goes; each job's own facts travel in the job (PrintJobDescription).
namespace PdfWriterKey {

inline const QString DeviceName = QStringLiteral("Quillmark PDF Writer");
inline const QString KeyPath = QStringLiteral("Software\\Quillmark PDF Writer");
inline const QString ProgramName = QStringLiteral("quillmark-pdf-writer");

// Where the next PDF goes; "1" when the printer must not ask for a file name;
// the paper's name ("a4", "letter", ...), optional.
inline const QString OutputFile = QStringLiteral("OutputFile");
inline const QString BypassSaveAs = QStringLiteral("BypassSaveAs");
inline const QString PaperSize = QStringLiteral("PaperSize");

// The printer's output preferences; PdfWriterOptions reads and writes them.
inline const QString Page = QStringLiteral("Page");
inline const QString Compression = QStringLiteral("Compression");
inline const QString Resolution = QStringLiteral("Resolution");
inline const QString VectorPages = QStringLiteral("VectorPages");

} // namespace PdfWriterKey
