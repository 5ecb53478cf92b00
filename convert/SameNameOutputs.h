// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The PDFs one run has made, by path: two entries of one name from two
// folders make one PDF, and the later replaces the earlier. The names stay as
// they are; the run says so instead of losing a file without a word.
class SameNameOutputs
{
public:
    // `inputPath` has just been converted to `outputPath`.
    void made(const QString &inputPath, const QString &outputPath);

    // One line per PDF replaced within the run:
    // "a.eps and b/a.eps both made a.pdf; the later one stands".
    const QStringList &lines() const { return m_lines; }

private:
    QHash<QString, QString> m_madeBy; // output path -> the input that made it last
    QStringList m_lines;
};
