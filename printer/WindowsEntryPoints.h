// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "DecodedImage.h"

#include <array>
#include <QString>

class QCoreApplication;

// The contract between the printer program and its windows module: the
// module's entry points, by type and by name. The module checks its
// functions against the types; PrinterWindows resolves them by these names.
namespace WindowsEntryPoints {

// A QApplication, made before any window is shown.
using Application = QCoreApplication *(int &argc, char **argv);
// Shows the preferences window until it is closed.
using ShowPreferences = void();
// The path chosen in the save dialog, or "" when the user cancels.
using AskWhereToSave = void(const QString &proposal, QString &chosen);
// Decodes an image of any format Qt reads; false, with the reason, when it
// cannot be read.
using DecodeImage = bool(const QByteArray &file, DecodedImage &image, QString &error);

inline constexpr char ApplicationName[] = "quillmarkApplication";
inline constexpr char ShowPreferencesName[] = "quillmarkShowPreferences";
inline constexpr char AskWhereToSaveName[] = "quillmarkAskWhereToSave";
inline constexpr char DecodeImageName[] = "quillmarkDecodeImage";

inline constexpr std::array<const char *, 4> AllNames{ApplicationName, ShowPreferencesName,
                                                      AskWhereToSaveName, DecodeImageName};

// The module's file, beside the program.
inline constexpr char16_t ModuleFileName[] = u"quillmark-pdf-writer-windows.so";

} // namespace WindowsEntryPoints
