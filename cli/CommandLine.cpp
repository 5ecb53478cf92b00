// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CommandLine.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Beyond this many workers the machine runs out of processors and descriptors
// long before the conversion gets faster.
constexpr int MaxJobs = 1024;

enum class OptionId
{
    Help,
    Version,
    Convert,
    Output,
    Page,
    Resolution,
    Jobs,
    Lossless,
    Vector,
    NewWindow,
    Notify,
};

// An option with a value takes it as "--name=VALUE", "-xVALUE" or from the
// next argument, whatever that argument looks like.
struct Option
{
    OptionId id;
    const char16_t *longName;
    const char16_t *shortName; // null: none
    bool takesValue;
};

constexpr Option Options[] = {
    {OptionId::Help, u"--help", u"-h", false},
    {OptionId::Version, u"--version", nullptr, false},
    {OptionId::Convert, u"--convert", nullptr, false},
    {OptionId::Output, u"--output", u"-o", true},
    {OptionId::Page, u"--page", nullptr, true},
    {OptionId::Resolution, u"--resolution", nullptr, true},
    {OptionId::Jobs, u"--jobs", u"-j", true},
    {OptionId::Lossless, u"--lossless", nullptr, false},
    {OptionId::Vector, u"--vector", nullptr, false},
    {OptionId::NewWindow, u"--new-window", nullptr, false},
    {OptionId::Notify, u"--notify", nullptr, false},
};

const Option *optionNamed(QStringView name)
{
    for (const Option &option : Options) {
        if (name == QStringView(option.longName) ||
            (option.shortName && name == QStringView(option.shortName)))
            return &option;
    }
    return nullptr;
}

// Takes an option's value into the request; "" when it is usable, otherwise
// what is wrong with it. `name` is the option as it was typed.
QString takeValue(CommandLineRequest &request, OptionId id, const QString &name,
                  const std::optional<QString> &value)
{
    const QString text = value.value_or(QString());
    bool number = false;
    switch (id) {
    case OptionId::Output:
        request.outputFolder = text;
        return text.isEmpty() ? u"option %1 needs a folder"_s.arg(name) : QString();
    case OptionId::Page:
        if (text == u"paper"_s)
            request.page = PdfWriterOptions::Page::Paper;
        else if (text == u"figure"_s)
            request.page = PdfWriterOptions::Page::Figure;
        else
            return u"option %1 takes paper or figure"_s.arg(name);
        return {};
    case OptionId::Resolution:
        request.resolution = text.toInt(&number);
        if (!number || *request.resolution < PdfWriterOptions::MinResolution ||
            *request.resolution > PdfWriterOptions::MaxResolution)
            return u"option %1 takes a number from %2 to %3"_s.arg(name)
                .arg(PdfWriterOptions::MinResolution)
                .arg(PdfWriterOptions::MaxResolution);
        return {};
    case OptionId::Jobs:
        request.jobs = text.toInt(&number);
        if (!number || request.jobs < 1 || request.jobs > MaxJobs)
            return u"option %1 takes a number from 1 to %2"_s.arg(name).arg(MaxJobs);
        return {};
    default:
        return {};
    }
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    // One pass over the arguments. Until --convert is seen the words may be
    // Qt's own (-style fusion, -platform xcb ...) for the window, so a word
    // that is wrong for the command line counts only once it is known to be
    // one; the first such word is the one reported.
    CommandLineRequest request;
    bool help = false;
    bool version = false;
    bool convert = false;
    bool optionsEnded = false;
    QString error;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-"_s) {
            request.paths.append(argument);
            continue;
        }
        if (argument == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        if (const qsizetype equals = argument.indexOf(u'=');
            argument.startsWith(u"--"_s) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        } else if (!argument.startsWith(u"--"_s) && argument.size() > 2) {
            name = argument.left(2);
            value = argument.mid(2);
        }
        const Option *option = optionNamed(name);
        if (!option || (value && !option->takesValue)) {
            if (error.isEmpty())
                error = u"unknown option %1"_s.arg(argument);
            continue;
        }
        if (option->takesValue && !value && i + 1 < arguments.size())
            value = arguments.at(++i);
        switch (option->id) {
        case OptionId::Help:
            help = true;
            break;
        case OptionId::Version:
            version = true;
            break;
        case OptionId::Convert:
            convert = true;
            break;
        case OptionId::Lossless:
            request.lossless = true;
            break;
        case OptionId::Vector:
            request.vector = true;
            break;
        case OptionId::NewWindow:
            request.newWindow = true;
            break;
        case OptionId::Notify:
            request.notify = true;
            break;
        default:
            if (QString why = takeValue(request, option->id, name, value);
                error.isEmpty() && !why.isEmpty())
                error = why;
        }
    }

    if (help || version) {
        CommandLineRequest asked;
        asked.action =
            help ? CommandLineRequest::Action::Help : CommandLineRequest::Action::Version;
        return asked;
    }
    // The window takes the paths alone: an option of the command line's means
    // nothing to it, and a word it does not know may be Qt's.
    if (!convert) {
        CommandLineRequest window;
        window.paths = request.paths;
        window.newWindow = request.newWindow;
        return window;
    }
    if (error.isEmpty() && request.paths.isEmpty())
        error = u"no files or folders to convert"_s;
    if (!error.isEmpty()) {
        CommandLineRequest refused;
        refused.action = CommandLineRequest::Action::UsageError;
        refused.error = error;
        // Started from a menu there is no terminal to read the error on.
        refused.notify = request.notify;
        return refused;
    }
    request.action = CommandLineRequest::Action::Convert;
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

WorkerCount workersFor(int asked, int entries, int processors)
{
    // A worker is a Ghostscript and a printer program that mostly compute:
    // past the processors they only take turns, while each holds its memory
    // and its run folder and takes its time to start. Four per processor
    // still keeps the processors busy while workers wait on a slow (network)
    // disk; more only slows the start.
    constexpr int WorkersPerProcessor = 4;
    const int wanted = asked > 0 ? asked : processors;
    const int perProcessor = WorkersPerProcessor * std::max(1, processors);
    WorkerCount count;
    count.workers = std::max(1, std::min({wanted, entries, perProcessor}));
    if (asked > 0 && count.workers < asked)
        count.note =
            u"--jobs %1 lowered to %2 (%3)"_s.arg(asked)
                .arg(count.workers)
                .arg(count.workers == entries ? u"one per file"_s : u"four per processor"_s);
    return count;
}

QString usageText()
{
    return u"Usage: pressling [--new-window] [--] [PATH]...\n"
           "  or:  pressling --convert [--output FOLDER] [OPTION]... [--] PATH...\n"
           "\n"
           "Without --convert, opens the Pressling window with the PATHs in its list (a\n"
           "folder with the *.eps files of its whole tree). When a window is open already,\n"
           "the PATHs go to its list and it comes to the front.\n"
           "\n"
           "  --new-window       open a window of its own even when one is open\n"
           "  --convert          convert the given EPS files to PDF without a window\n"
           "  -o, --output DIR   write the PDF files into DIR (default: the output folder\n"
           "                     last chosen in the window)\n"
           "  --page paper|figure  paper: the figure centred on the printer's paper (the\n"
           "                     default); figure: the page is the figure's bounding box\n"
           "  --lossless         embed the rendered page losslessly instead of as a JPEG\n"
           "                     (crisp edges; small for figures of few colours, large\n"
           "                     for big pages of many)\n"
           "  --resolution DPI   render at DPI dots per inch, %1 to %2 (default %3)\n"
           "  -j, --jobs N       convert N files at once (default: one per processor; never\n"
           "                     more than the files, nor four per processor)\n"
           "  --vector           keep the figure's vector graphics, text and fonts instead\n"
           "                     of rendering it (smallest files, searchable text)\n"
           "  --notify           say how the run went in a desktop notification at its end\n"
           "                     (for a file manager's \"Convert to PDF\")\n"
           "  --                 end of the options: every later argument is a PATH, even\n"
           "                     one that begins with \"-\"\n"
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
           "tab-separated. A newline, carriage return, tab or backslash in a name or reason\n"
           "is written as \\n, \\r, \\t or \\\\, so every file keeps its one line.\n"
           "\n"
           "The lines come in the order of the PATHs whatever order the files finish in.\n"
           "Files whose PDFs would have the same name are converted one after another in\n"
           "that order, so the last of them is the PDF that stays, as with --jobs 1.\n"
           "\n"
           "A summary closes the run on the error output, so the output holds only\n"
           "the files' lines.\n"
           "\n"
           "Exit status: 0 when every file became a PDF, 1 when any failed, 2 for a usage\n"
           "error or when the lines cannot be written. Ctrl+C stops after the current\n"
           "files; a second Ctrl+C, SIGTERM or SIGHUP ends at once.\n"_s
               .arg(PdfWriterOptions::MinResolution)
               .arg(PdfWriterOptions::MaxResolution)
               .arg(PdfWriterOptions().resolution);
}
