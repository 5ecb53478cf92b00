// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

struct EntryResult;

// One entry's result as a line of tab-separated fields, the form the command
// line prints and the window's "Save List..." writes:
//   ok<TAB>input<TAB>output
//   failed<TAB>input<TAB>step<TAB>reason
// Each field stays on its line whatever it holds: "\" becomes "\\", a line
// feed "\n", a carriage return "\r", a tab "\t", and any other control byte
// or a byte that is not part of valid UTF-8 "\xNN", so a reader that undoes
// these gets the exact bytes back. A path is written with the bytes of its
// name on disk, also when the name is not valid UTF-8.
class ResultLine
{
public:
    // The reason of an entry that a stop kept from starting.
    static constexpr QStringView NotStarted = u"Stopped before it started";

    // The line without its line end.
    static QString of(const EntryResult &result);

    // A path as a field.
    static QString pathField(const QString &path);
    // Any other text as a field.
    static QString textField(const QString &text);
};
