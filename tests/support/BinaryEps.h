// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QtEndian>

// An EPS with a DOS binary header: the PostScript section, then a preview
// that is not PostScript at all.
inline QByteArray withBinaryHeader(const QByteArray &postscript)
{
    const QByteArray preview(500, '\xAB');
    QByteArray header(30, '\0');
    const auto put = [&header](int at, quint32 value) {
        qToLittleEndian(value, header.data() + at);
    };
    put(0, 0xC6D3D0C5u);
    put(4, 30);
    put(8, static_cast<quint32>(postscript.size()));
    put(20, static_cast<quint32>(30 + postscript.size()));
    put(24, static_cast<quint32>(preview.size()));
    header[28] = '\xFF';
    header[29] = '\xFF';
    return header + postscript + preview;
}
