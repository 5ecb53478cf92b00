// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobRequest.h"

#include "keystore/PdfWriterOptions.h"

using namespace Qt::StringLiterals;

namespace {

// Parses "x,y,width,height" as four comma-separated numbers, each of which may have spaces around
// it. For example, "10, 20, 100, 50" gives QRectF(10, 20, 100, 50).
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
    // Width and height must be above zero, while x and y may be negative. "10,20,0,50" is refused.
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace

std::optional<JobRequest> JobRequest::parse(const QStringList &arguments, QString *error)
{
    JobRequest request;
    // With no arguments at all, the loop is skipped and the request is a job read from standard
    // input.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Help returns at once and ignores the rest of the line, but an error in an argument
        // before it has already returned.
        if (argument == u"--help"_s || argument == u"-h"_s) {
            request.helpWanted = true;
            return request;
        }
        if (argument == u"--preferences"_s) {
            request.preferencesWanted = true;
            continue;
        }
        // Anything other than these two options and --preferences is unknown, including a stray
        // value.
        const bool takesValue = argument == u"--image"_s || argument == u"--rect"_s;
        if (!takesValue) {
            *error = u"unknown argument \"%1\""_s.arg(argument);
            return std::nullopt;
        }
        // A value-taking option must not be the last argument.
        if (i + 1 == arguments.size()) {
            *error = u"%1 needs a value"_s.arg(argument);
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, even an option name such
        // as "--preferences".
        const QString value = arguments.at(++i);
        if (argument == u"--image"_s) {
            // Given twice, --image keeps the last path.
            request.imagePath = value;
        } else {
            // Given twice, --rect keeps the last rectangle; a bad one ends parsing with an error.
            request.rect = parseRect(value);
            if (!request.rect) {
                *error = u"--rect takes x,y,width,height in points, width and height above 0"_s;
                return std::nullopt;
            }
        }
    }
    // The preferences window prints nothing, so it cannot be combined with an image or a
    // rectangle.
    if (request.preferencesWanted) {
        if (!request.imagePath.isEmpty() || request.rect) {
            *error = u"--preferences prints no job"_s;
            return std::nullopt;
        }
        return request;
    }
    // A rectangle only applies to an image printed by hand, since a job on standard input carries
    // its own Rect line.
    if (request.imagePath.isEmpty() && request.rect) {
        *error = u"--rect goes with --image"_s;
        return std::nullopt;
    }
    return request;
}

QString JobRequest::usage()
{
    // The chained arg() calls fill %1, %2 and %3 in turn with the resolution bounds and the
    // default resolution. "%XX" and the other percent signs are not placeholders, because no digit
    // follows them.
    return uR"(Usage: quillmark-pdf-writer < JOB
       quillmark-pdf-writer --image FILE [--rect X,Y,WIDTH,HEIGHT]
       quillmark-pdf-writer --preferences

Prints one job of the printer "Quillmark PDF Writer" into a one-page PDF. The
job comes whole on standard input: "Name: value" lines, an empty line, then
the page's file. The lines, those in brackets only when they have a value:
  Paper: WIDTH HEIGHT NAME    the paper in whole points and its name
  Page: paper|figure          on paper, or fitted to the figure
  Resolution: DPI             of an image on a figure page, %1 to %2
  Compression: jpeg|lossless  of the rendered page
  Vector: 0|1                 whether the page was rendered as vectors
  [Rect: X Y WIDTH HEIGHT]    where the page goes on paper, in points from
                              the top-left corner; else the whole paper
  [Figure: WIDTH HEIGHT]      the figure's size in points
  [Title: TEXT]               the PDF's title; without it the output file's
                              name
  [Creator: TEXT]             the program that made the figure
  Kind: jpeg|png|pam|pdf      what the page's file is
  Colour: grey|rgb|cmyk       its colours
In TEXT, "%", line ends and other control characters are written %XX (hex).

The page's file is an image or a PDF, told apart by its content. A JPEG is
embedded unchanged (a CMYK one without its colour profile); any other image
(PNG, a PAM file of 8-bit CMYK, or what Qt reads) is embedded losslessly, CMYK
as CMYK; the first page of a PDF is placed as it is, with its text, fonts and
vector graphics.

On paper, an image is stretched over the whole page, or over its rectangle;
a PDF page is scaled into it with its shape kept, and centred. Fitted to the
figure, the page takes the job's own size: its Figure, else an image's pixels
at the resolution, or a PDF's visible box; the rectangle is then ignored.

--image FILE prints FILE by hand, with the paper, page and resolution the
printer's key holds (see below) and no title but the output file's name.

--preferences opens the window to set the paper, the resolution, the image
compression and vector pages (one window at a time: a second call brings the
first forward); OK stores what was changed there, Cancel nothing. Pressling
reads them when a conversion starts, so a change made during one is for the
next.

When it takes the job the printer reads, under the key
"Software\Quillmark PDF Writer" of the per-user store
($QUILLMARK_REGISTRY_DIR when set, else $XDG_CONFIG_HOME/quillmark-registry,
in the file Software/Quillmark PDF Writer.ini):
  OutputFile    where the PDF goes
  BypassSaveAs  "1" to write there without asking; otherwise a save dialog
                proposes OutputFile
The preferences are kept there too: PaperSize ("a4", "letter", ...; without
it the system's default paper: PAPERSIZE, PAPERCONF, /etc/papersize, else
A4), Page, Resolution (default %3), Compression and VectorPages. Every PDF
carries its title, creator, producer and date in its document information and
as XMP; the date is SOURCE_DATE_EPOCH when that is set, so a job gives the
same bytes each time.

Exit status: 0 the PDF was written, or the preferences window was closed; 1
the job failed (the reason is the last line on standard error); 2 the command
line makes no job; 3 the job was cancelled in the save dialog.
)"_s.arg(PdfWriterOptions::MinResolution)
        .arg(PdfWriterOptions::MaxResolution)
        .arg(PdfWriterOptions().resolution);
}
