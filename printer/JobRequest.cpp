// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobRequest.h"

#include "platform/keystore/PdfWriterOptions.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QRectF> parseRect(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace

std::optional<JobRequest> JobRequest::parse(const QStringList &arguments, QString *error)
{
    JobRequest request;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help"_s || argument == u"-h"_s) {
            request.helpWanted = true;
            return request;
        }
        if (argument == u"--preferences"_s) {
            request.preferencesWanted = true;
            continue;
        }
        const bool takesValue = argument == u"--image"_s || argument == u"--rect"_s;
        if (!takesValue) {
            *error = u"unknown argument \"%1\""_s.arg(argument);
            return std::nullopt;
        }
        if (i + 1 == arguments.size()) {
            *error = u"%1 needs a value"_s.arg(argument);
            return std::nullopt;
        }
        const QString value = arguments.at(++i);
        if (argument == u"--image"_s) {
            request.imagePath = value;
        } else {
            request.rect = parseRect(value);
            if (!request.rect) {
                *error = u"--rect takes x,y,width,height in points, width and height above 0"_s;
                return std::nullopt;
            }
        }
    }
    if (request.preferencesWanted) {
        if (!request.imagePath.isEmpty() || request.rect) {
            *error = u"--preferences prints no job"_s;
            return std::nullopt;
        }
        return request;
    }
    if (request.imagePath.isEmpty()) {
        *error = u"no image given (--image FILE)"_s;
        return std::nullopt;
    }
    return request;
}

QString JobRequest::usage()
{
    return uR"(Usage: quillmark-pdf-writer --image FILE [--rect X,Y,WIDTH,HEIGHT]
       quillmark-pdf-writer --preferences

Prints one job of the printer "Quillmark PDF Writer" into a one-page PDF. The
job's FILE is an image or a PDF, told apart by its content. A JPEG is
embedded unchanged (a CMYK one without its colour profile); any other image
(PNG, a PAM file of 8-bit CMYK, or what Qt reads) is embedded losslessly, CMYK
as CMYK; the first page of a PDF is placed as it is, with its text, fonts and
vector graphics.

On paper, an image is stretched over the whole page, or over the rectangle
given in points from the page's top-left corner; a PDF page is scaled into it
with its shape kept, and centred. Fitted to the figure, the page takes the
job's own size: JobSize, else an image's pixels at the set resolution, or a
PDF's visible box; --rect is then ignored.

--preferences opens a window to set the paper, the resolution, the image
compression and vector pages; OK stores them, Cancel leaves them as they were.

When it takes the job the printer reads, under the key
"Software\Quillmark PDF Writer" of the per-user store
($QUILLMARK_REGISTRY_DIR when set, else $XDG_CONFIG_HOME/quillmark-registry,
in the file Software/Quillmark PDF Writer.ini):
  OutputFile    where the PDF goes
  BypassSaveAs  "1" to write there without asking; otherwise a save dialog
                proposes OutputFile
  PaperSize     the paper ("a4", "letter", ...); without it the system's
                default paper (PAPERSIZE, PAPERCONF, /etc/papersize), else A4
  Page          "paper" (the default) or "figure" to fit the page to the job
  Resolution    dots per inch of an image on a figure page, %1 to %2
                (default %3)
  JobSize       the figure's size in points, "WIDTH HEIGHT": the size of an
                image page fitted to the figure, instead of its pixels at
                the resolution
  JobTitle      the PDF's title; without it the output file's name
  JobCreator    the program that made the figure, for the PDF's metadata
Compression ("jpeg" or "lossless") and VectorPages ("0" or "1") are kept
there too, for the program that renders the jobs. Every PDF carries its
title, creator, producer and date in its document information and as XMP;
the date is SOURCE_DATE_EPOCH when that is set, so a job gives the same
bytes each time.

Exit status: 0 the PDF was written, or the preferences window was closed; 1
the job failed (the reason is the last line on standard error); 2 the command
line makes no job; 3 the job was cancelled in the save dialog.
)"_s.arg(PdfWriterOptions::MinResolution)
        .arg(PdfWriterOptions::MaxResolution)
        .arg(PdfWriterOptions().resolution);
}
