#pragma once

// How GoogleTest shows Qt's values in a failure: as text, not as the bytes
// of the object. The build puts this before every test file (see
// tests/CMakeLists.txt), so a failure reads the same in every test.

#include <gtest/gtest-printers.h>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}

inline void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}

inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i ? ", " : " ");
        PrintTo(texts[i], out);
    }
    *out << (texts.isEmpty() ? "}" : " }");
}
