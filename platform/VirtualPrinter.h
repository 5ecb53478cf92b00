// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Printer.h"

#include <optional>

// The printer "Quillmark PDF Writer" as the program draws on it: a page of
// the job's paper (the run's, see setJob()) at 300 dots per inch without an
// unprintable border. The page keeps the picture's encoded bytes, so the
// printer program can put a JPEG into the PDF unchanged; ending the document
// hands the page and the job's facts to that program as one job.
class VirtualPrinter : public Printer
{
public:
    static constexpr int DotsPerInch = 300;

    // `keyFolder`: a private printer key's folder, for the program to read
    // where the PDF goes from; empty for the user's own key.
    explicit VirtualPrinter(QString program, QString keyFolder = {});

    QString deviceName() const override;

    QCoro::Task<std::shared_ptr<PrintJob>> endDoc() override;

protected:
    int resolution() const override { return DotsPerInch; }
    QSizeF drawableSize() const override;
    // The page holds one picture: the printer program prints one image per job.
    void drawPicture(const QByteArray &encoded, const QByteArray &format,
                     const QRectF &target) override;

private:
    struct Picture
    {
        QByteArray encoded;
        QByteArray format;
        QRectF target; // device pixels
    };

    QString m_program;
    QString m_keyFolder;
    std::optional<Picture> m_page;
};
