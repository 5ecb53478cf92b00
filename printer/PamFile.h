// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArray>

// A Netpbm PAM file of 8-bit CMYK ink amounts (0 is no ink), as Ghostscript's
// pamcmyk32 device writes a CMYK figure's page. The samples are read where
// they lie in the file's bytes, which the caller keeps: a page of many
// megabytes is not copied.
class PamFile
{
public:
    // Nothing when `bytes` is not a PAM file. Throws std::runtime_error, with
    // a one-line reason, when it is one but damaged, cut short or of another
    // kind than 8-bit CMYK.
    static std::optional<PamFile> read(const QByteArray &bytes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    static constexpr int Channels = 4;
    // Row `y`, width() * Channels bytes.
    const unsigned char *row(int y) const;

private:
    const unsigned char *m_samples = nullptr;
    int m_width = 0;
    int m_height = 0;
};
