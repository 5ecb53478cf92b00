// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QRectF>
#include <QString>
#include <QStringList>

// What the command line asks of the printer: to print the job on its
// standard input, to print an image or PDF page by hand, over the whole page
// or over a rectangle of it, or to show its preferences.
struct JobRequest
{
    QString imagePath; // "": the job comes on standard input
    // PDF points from the page's top-left corner; nothing for the whole page.
    std::optional<QRectF> rect;
    bool helpWanted = false;
    bool preferencesWanted = false;

    // Reads the arguments that follow the program's name. Returns nothing
    // and sets `error` when they make no request.
    static std::optional<JobRequest> parse(const QStringList &arguments, QString *error);

    static QString usage();
};
