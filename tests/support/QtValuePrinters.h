// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How GoogleTest shows Qt's values in a failure: as text, not as the bytes
// of the object. The build puts this before every test file (see
// tests/support/CMakeLists.txt, and tests/gsworker/ for the worker's tests,
// which stand apart), so a failure reads the same in every test.

#include <algorithm>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QVariant>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

// Text as text; anything else (an image, a PDF's stream) by its length and
// first bytes, never as a wall of escaped bytes: sameBytes() says where two
// such differ.
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    const bool text = bytes.size() <= 200 && std::all_of(bytes.begin(), bytes.end(), [](char c) {
                          return (c >= ' ' && c < 127) || c == '\n' || c == '\t' || c == '\r';
                      });
    if (text) {
        *out << ::testing::PrintToString(bytes.toStdString());
        return;
    }
    *out << '<' << bytes.size() << " bytes: "
         << bytes.first(std::min<qsizetype>(bytes.size(), 12)).toHex(' ').toStdString()
         << (bytes.size() > 12 ? " ...>" : ">");
}

// Whether two runs of bytes are the same; if not, how long each is and the
// first byte where they part.
inline ::testing::AssertionResult sameBytes(const char *actualText, const char *expectedText,
                                            const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto failure = ::testing::AssertionFailure();
    failure << actualText << " has " << actual.size() << " bytes, " << expectedText << " "
            << expected.size() << "; they differ first at byte " << at;
    if (at < actual.size() && at < expected.size())
        failure << " (" << int(static_cast<unsigned char>(actual[at])) << " against "
                << int(static_cast<unsigned char>(expected[at])) << ")";
    return failure;
}

// A concatenation not yet made into text (a + b with QStringBuilder) as
// the text it makes, not as the bytes of the pair.
template <typename A, typename B>
void PrintTo(const QStringBuilder<A, B> &joined, std::ostream *out)
{
    using Text = typename QConcatenable<QStringBuilder<A, B>>::ConvertTo;
    PrintTo(Text(joined), out);
}

// The tests' sizes in floating point are pages', in points.
inline void PrintTo(const QSizeF &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height() << " pt";
}

// Whole sizes are images' and windows', in pixels.
inline void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height() << " px";
}

// Colours where the test links Qt's GUI module (the worker's tests do not).
#ifdef QT_GUI_LIB
#include <QColor>

inline void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}
#endif

// A long list by its length and its first and last few texts.
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    constexpr qsizetype Shown = 8;
    const bool whole = texts.size() <= 2 * Shown;
    if (!whole)
        *out << texts.size() << " texts ";
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!whole && i == Shown) {
            *out << ", ...";
            i = texts.size() - Shown;
        }
        *out << (i ? ", " : " ");
        PrintTo(texts[i], out);
    }
    *out << (texts.isEmpty() ? "}" : " }");
}

// A variant as its type and the text it holds (a row's state, a setting).
inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << (value.isValid() ? value.typeName() : "invalid") << '(';
    PrintTo(value.toString(), out);
    *out << ')';
}
