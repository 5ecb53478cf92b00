#include "cli/CommandLine.h"

using namespace Qt::StringLiterals;

namespace {

CommandLineRequest usageError(const QString &message)
{
    CommandLineRequest request;
    request.action = CommandLineRequest::Action::UsageError;
    request.error = message;
    return request;
}

// Beyond this many workers the machine runs out of processors and descriptors
// long before the conversion gets faster.
constexpr int MaxJobs = 1024;

std::optional<int> jobCount(const QString &value)
{
    bool number = false;
    const int jobs = value.toInt(&number);
    if (!number || jobs < 1 || jobs > MaxJobs)
        return std::nullopt;
    return jobs;
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    CommandLineRequest request;
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        request.action = CommandLineRequest::Action::Help;
        return request;
    }
    if (arguments.contains(u"--version"_s)) {
        request.action = CommandLineRequest::Action::Version;
        return request;
    }
    if (!arguments.contains(u"--convert"_s))
        return request; // Qt's own options (-style, -platform ...) go to the window

    request.action = CommandLineRequest::Action::Convert;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-"_s) {
            request.paths.append(argument);
        } else if (argument == u"--"_s) {
            optionsEnded = true;
        } else if (argument == u"--convert"_s) {
            continue;
        } else if (argument == u"--output"_s || argument == u"-o"_s) {
            if (i + 1 >= arguments.size())
                return usageError(u"option %1 needs a folder"_s.arg(argument));
            request.outputFolder = arguments.at(++i);
            if (request.outputFolder.isEmpty())
                return usageError(u"option %1 needs a folder"_s.arg(argument));
        } else if (argument == u"--page"_s || argument.startsWith(u"--page="_s)) {
            const QString value = argument == u"--page"_s
                                      ? (i + 1 < arguments.size() ? arguments.at(++i) : QString())
                                      : argument.mid(7);
            if (value == u"paper"_s)
                request.page = PdfWriterOptions::Page::Paper;
            else if (value == u"figure"_s)
                request.page = PdfWriterOptions::Page::Figure;
            else
                return usageError(u"option --page takes paper or figure"_s);
        } else if (argument == u"--resolution"_s || argument.startsWith(u"--resolution="_s)) {
            const QString value = argument == u"--resolution"_s
                                      ? (i + 1 < arguments.size() ? arguments.at(++i) : QString())
                                      : argument.mid(13);
            bool number = false;
            const int dpi = value.toInt(&number);
            if (!number || dpi < PdfWriterOptions::MinResolution ||
                dpi > PdfWriterOptions::MaxResolution)
                return usageError(u"option --resolution takes a number from %1 to %2"_s
                                      .arg(PdfWriterOptions::MinResolution)
                                      .arg(PdfWriterOptions::MaxResolution));
            request.resolution = dpi;
        } else if (argument == u"--jobs"_s || argument.startsWith(u"--jobs="_s) ||
                   argument.startsWith(u"-j"_s)) {
            QString value = argument.startsWith(u"--jobs="_s) ? argument.mid(7)
                            : argument.startsWith(u"-j"_s) && argument.size() > 2
                                ? argument.mid(2)
                                : (i + 1 < arguments.size() ? arguments.at(++i) : QString());
            const auto jobs = jobCount(value);
            if (!jobs)
                return usageError(u"option --jobs takes a number from 1 to %1"_s.arg(MaxJobs));
            request.jobs = *jobs;
        } else if (argument == u"--lossless"_s) {
            request.lossless = true;
        } else if (argument == u"--vector"_s) {
            request.vector = true;
        } else if (argument.startsWith(u"--output="_s)) {
            request.outputFolder = argument.mid(9);
            if (request.outputFolder.isEmpty())
                return usageError(u"option --output needs a folder"_s);
        } else {
            return usageError(u"unknown option %1"_s.arg(argument));
        }
    }
    if (request.paths.isEmpty())
        return usageError(u"no files or folders to convert"_s);
    return request;
}

PdfWriterOptions CommandLineRequest::outputOptions(PdfWriterOptions stored) const
{
    if (page)
        stored.page = *page;
    if (lossless)
        stored.compression = PdfWriterOptions::Compression::Lossless;
    if (resolution)
        stored.resolution = *resolution;
    if (vector)
        stored.vectorPages = true;
    return stored;
}

QString usageText()
{
    return u"Usage: pressling [--convert [--output FOLDER] [OPTION]... PATH...]\n"
           "\n"
           "Without options, opens the Pressling window.\n"
           "\n"
           "  --convert          convert the given EPS files to PDF without a window\n"
           "  -o, --output DIR   write the PDF files into DIR (default: the output folder\n"
           "                     last chosen in the window)\n"
           "  --page paper|figure  paper: the figure centred on the printer's paper (the\n"
           "                     default); figure: the page is the figure's bounding box\n"
           "  --lossless         embed the rendered page losslessly instead of as a JPEG\n"
           "                     (crisp edges; small for figures of few colours, large\n"
           "                     for big pages of many)\n"
           "  --resolution DPI   render at DPI dots per inch, 72 to 1200 (default 300)\n"
           "  -j, --jobs N       convert N files at once (default: one per processor)\n"
           "  --vector           keep the figure's vector graphics, text and fonts instead\n"
           "                     of rendering it (smallest files, searchable text)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Each PATH is a file, converted whatever its name, or a folder, whose *.eps\n"
           "files are converted with those of all its subfolders.\n"
           "\n"
           "The output options apply to this run only; without them the printer's stored\n"
           "preferences apply (quillmark-pdf-writer --preferences).\n"
           "\n"
           "One line per file: \"ok\", input, PDF; or \"failed\", input, step, reason;\n"
           "tab-separated. A newline, tab or backslash in a name or reason is written as\n"
           "\\n, \\t or \\\\, so every file keeps its one line.\n"
           "\n"
           "The lines come in the order of the PATHs whatever order the files finish in.\n"
           "Files whose PDFs would have the same name are converted one after another in\n"
           "that order, so the last of them is the PDF that stays, as with --jobs 1.\n"
           "\n"
           "Exit status: 0 when every file became a PDF, 1 when any failed, 2 for a usage\n"
           "error or when the lines cannot be written. Ctrl+C stops after the current\n"
           "files; a second Ctrl+C, SIGTERM or SIGHUP ends at once.\n"_s;
}
