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

QString usageText()
{
    return u"Usage: pressling [--convert [--output FOLDER] PATH...]\n"
           "\n"
           "Without options, opens the Pressling window.\n"
           "\n"
           "  --convert          convert the given EPS files to PDF without a window\n"
           "  -o, --output DIR   write the PDF files into DIR (default: the output folder\n"
           "                     last chosen in the window)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Each PATH is a file, converted whatever its name, or a folder, whose *.eps\n"
           "files are converted with those of all its subfolders.\n"
           "\n"
           "Exit status: 0 when every file became a PDF, 1 when any failed, 2 for a usage\n"
           "error. Ctrl+C stops after the current file.\n"_s;
}
