// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// The hidden holder of the picture the print stage last loaded. It keeps the
// file's encoded bytes rather than a decoded image, so the printer receives
// the JPEG exactly as the rasterising script wrote it. It is never shown; its
// scale origin, the page position the print stage paints the picture at, is
// the top-left corner.
class PictureHolder
{
public:
    // Replaces the held picture with the picture file at `path`. Throws
    // RuntimeError ("File not found", "Permission denied", "Invalid picture")
    // when the file is missing or unreadable or is not a picture that can be
    // decoded; the held picture then stays as it was.
    void loadPicture(const QString &path);

    bool hasPicture() const { return !m_encoded.isEmpty(); }
    const QByteArray &pictureBytes() const { return m_encoded; }
    // The picture's format as the image readers name it ("jpeg", "png", ...),
    // or "pdf" or "pam" (8-bit CMYK), which only the PDF printer takes.
    const QByteArray &pictureFormat() const { return m_format; }

    double scaleLeft() const { return 0; }
    double scaleTop() const { return 0; }

private:
    QByteArray m_encoded;
    QByteArray m_format;
};
