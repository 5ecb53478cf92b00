#include "JobRequest.h"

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
    if (request.imagePath.isEmpty()) {
        *error = u"no image given (--image FILE)"_s;
        return std::nullopt;
    }
    return request;
}

QString JobRequest::usage()
{
    return uR"(Usage: quillmark-pdf-writer --image FILE [--rect X,Y,WIDTH,HEIGHT]

Prints one image as one job of the printer "Quillmark PDF Writer": a one-page
PDF on the printer's paper with the image stretched over the whole page, or
over the rectangle given in points from the page's top-left corner. A JPEG is
embedded unchanged; any other image is embedded losslessly.

When it takes the job the printer reads, under the key
"Software\Quillmark PDF Writer" of the per-user store
($XDG_CONFIG_HOME/quillmark-registry/Software/Quillmark PDF Writer.ini):
  OutputFile    where the PDF goes
  BypassSaveAs  "1" to write there without asking; otherwise a save dialog
                proposes OutputFile
  PaperSize     the paper ("a4", "letter", ...); without it the system's
                default paper (PAPERSIZE, PAPERCONF, /etc/papersize), else A4

Exit status: 0 the PDF was written; 1 the job failed (the reason is the last
line on standard error); 2 the command line makes no job; 3 the job was
cancelled in the save dialog.
)"_s;
}
