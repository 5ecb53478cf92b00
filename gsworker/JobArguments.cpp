// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobArguments.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

// Devices for image pages (RGB and CMYK), vector pages, measuring a
// figure's ink and finding its colours without drawing.
const char Devices[] = "bbox jpeg jpegcmyk jpeggray nullpage pamcmyk32 pdfwrite png16m png256 "
                       "pngalpha pnggray pngmono";

// Switches every job has anyway: the interpreter was started with them.
const char AlwaysOn[] = "SAFER BATCH NOPAUSE QUIET";

// Read by the interpreter from systemdict while it runs a file.
const char Switches[] = "EPSCrop EPSFitPage NOEPS FIXEDMEDIA";

// Device parameters that change how a page looks or is stored, never where
// anything is read or written.
const char DeviceParameters[] =
    "AutoFilterColorImages AutoFilterGrayImages AutoRotatePages ColorImageFilter "
    "ColorImageResolution CompatibilityLevel CompressFonts CompressPages DetectDuplicateImages "
    "DownsampleColorImages DownsampleGrayImages DownsampleMonoImages DownScaleFactor "
    "EmbedAllFonts FirstPage GraphicsAlphaBits GrayImageFilter GrayImageResolution JPEGQ "
    "LastPage MaxSubsetPct MonoImageFilter MonoImageResolution PassThroughJPEGImages QFactor "
    "SubsetFonts TextAlphaBits UseFlateCompression";
const char StringParameters[] = "ColorConversionStrategy";

// Whether `name` is one of the words of `list`.
bool isOneOf(const std::string &name, std::string_view list)
{
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == name)
            return true;
        start = end + 1;
    }
    return false;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isNumber(const std::string &text)
{
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    std::size_t digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            ++digits;
        else if (text[i] == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1 && text.size() <= 24;
}

bool isPositiveNumber(const std::string &text)
{
    return isNumber(text) && text[0] != '-' && std::strtod(text.c_str(), nullptr) > 0;
}

bool isName(const std::string &text)
{
    return !text.empty() && text.size() <= 64 &&
           std::isalpha(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
                      c == '-';
           });
}

// A value of -dNAME=VALUE that is one harmless PostScript token.
bool isToken(const std::string &value)
{
    return value == "true" || value == "false" || isNumber(value) ||
           (value.size() > 1 && value[0] == '/' && isName(value.substr(1)));
}

// "AxB" (or "A" for both) as a PostScript array, if both are numbers that
// `accept` takes.
std::string pair(const std::string &text, bool (*accept)(const std::string &))
{
    const std::size_t x = text.find('x');
    const std::string first = text.substr(0, x);
    const std::string second = x == std::string::npos ? first : text.substr(x + 1);
    if (first.empty() || second.empty() || !accept(first) || !accept(second))
        return {};
    return "[" + first + " " + second + "]";
}

bool isWholeNumber(const std::string &text, std::size_t maxDigits)
{
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
           std::atoll(text.c_str()) > 0;
}

bool isPixelCount(const std::string &text)
{
    return isWholeNumber(text, 6);
}

// Why `path` may not name a job's file, or "". A '*' would widen
// Ghostscript's permission for the file to every name it matches; a '%' or
// a leading '|' names a device or a pipe instead of a file.
std::string whyNotAFile(const std::string &path)
{
    if (path.empty() || path == "-")
        return "a file must be named";
    if (path.find_first_of("%*") != std::string::npos || path[0] == '|' || path[0] == '@')
        return "a file name may not contain '%' or '*' nor begin with '|' or '@': " + path;
    if (path.back() == '/')
        return "names a folder, not a file: " + path;
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return "a file name may not contain control characters";
    return {};
}

// A PostScript file of the program's own, named by its full path, which
// stays in `folder` once every link is followed.
bool isShipped(const std::string &path, const std::string &folder)
{
    if (folder.empty() || path.empty() || path[0] != '/' || !endsWith(path, ".ps"))
        return false;
    char *real = realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    const std::string resolved = real;
    std::free(real);
    return startsWith(resolved, folder) && resolved.find('/', folder.size()) == std::string::npos;
}

} // namespace

bool JobArguments::hasSwitch(const std::string &name) const
{
    return std::find(switches.begin(), switches.end(), name) != switches.end();
}

bool JobArguments::names(const std::string &name) const
{
    if (name == "OutputFile")
        return !outputFile.empty();
    return hasSwitch(name) ||
           std::any_of(deviceParameters.begin(), deviceParameters.end(),
                       [&](const auto &parameter) { return parameter.first == name; });
}

JobArguments JobArguments::parse(const std::vector<std::string> &arguments, std::string &refusal,
                                 const std::string &shippedFolder)
{
    JobArguments job;
    refusal.clear();
    const auto refuse = [&](const std::string &why) {
        refusal = why;
        return JobArguments();
    };
    std::size_t i = 0;
    // The worker's own options come first.
    for (; i < arguments.size() && startsWith(arguments[i], "--"); i += 2) {
        const std::string &option = arguments[i];
        if (i + 1 >= arguments.size())
            return refuse(option + " needs a value");
        const std::string &value = arguments[i + 1];
        if (option == "--time-limit") {
            if (!isPositiveNumber(value) || std::strtod(value.c_str(), nullptr) > 999999)
                return refuse("--time-limit takes seconds, more than 0: " + value);
            job.timeLimitText = value[0] == '+' ? value.substr(1) : value;
            job.timeLimit = std::strtod(value.c_str(), nullptr);
        } else if (option == "--memory-kb") {
            if (!isWholeNumber(value, 9))
                return refuse("--memory-kb takes a whole number of KiB: " + value);
            job.memoryKb = std::atoll(value.c_str());
        } else {
            return refuse("unknown option " + option);
        }
    }

    std::string widthPoints, heightPoints;
    bool running = false; // a -c or a file has come: Ghostscript is set up by then
    const auto addInput = [&](const std::string &path) {
        if (const std::string why = whyNotAFile(path); !why.empty())
            return "input: " + why;
        if (job.inputFile.empty() && isShipped(path, shippedFolder)) {
            job.shippedFiles.push_back(path);
            job.steps.push_back({true, path});
            running = true;
            return std::string();
        }
        if (!job.inputFile.empty())
            return std::string("only one input file is taken");
        job.inputFile = path;
        job.steps.push_back({true, path});
        running = true;
        return std::string();
    };
    for (; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "-c") {
            // As Ghostscript reads it: everything up to the next switch is
            // PostScript, each argument run on its own.
            while (i + 1 < arguments.size()) {
                const std::string &code = arguments[i + 1];
                if (!code.empty() &&
                    (code[0] == '@' ||
                     (code[0] == '-' && !std::isdigit(static_cast<unsigned char>(code[1])))))
                    break;
                job.steps.push_back({false, code});
                ++i;
            }
            running = true;
            continue;
        }
        if (argument == "-f")
            continue;
        if (startsWith(argument, "-f") || argument.empty() || argument[0] != '-') {
            if (const std::string why =
                    addInput(startsWith(argument, "-f") ? argument.substr(2) : argument);
                !why.empty())
                return refuse(why);
            continue;
        }
        if (running)
            return refuse(argument + " comes after the first -c or file; switches go before");
        if (argument == "-q")
            continue;
        if (argument == "-o") {
            if (i + 1 >= arguments.size())
                return refuse("-o needs a file");
            job.outputFile = arguments[++i];
        } else if (startsWith(argument, "-r")) {
            job.resolution = pair(argument.substr(2), isPositiveNumber);
            if (job.resolution.empty())
                return refuse("-r takes a resolution such as -r300 or -r300x600: " + argument);
        } else if (startsWith(argument, "-g")) {
            job.pixelSize = pair(argument.substr(2), isPixelCount);
            if (job.pixelSize.empty() || argument.find('x') == std::string::npos)
                return refuse("-g takes a size in pixels such as -g800x600: " + argument);
        } else if (startsWith(argument, "-d") || startsWith(argument, "-D")) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(2, equals - 2);
            const bool valued = equals != std::string::npos;
            const std::string value = valued ? argument.substr(equals + 1) : "true";
            if (isOneOf(name, AlwaysOn) || isOneOf(name, Switches)) {
                if (value != "true")
                    return refuse(argument + " is not taken: the worker only turns " + name +
                                  " on");
                if (isOneOf(name, Switches) && !job.hasSwitch(name))
                    job.switches.push_back(name);
            } else if (name == "DEVICEWIDTHPOINTS" || name == "DEVICEHEIGHTPOINTS") {
                if (!isPositiveNumber(value))
                    return refuse(argument + " is not a size in points");
                (name == "DEVICEWIDTHPOINTS" ? widthPoints : heightPoints) =
                    value[0] == '+' ? value.substr(1) : value;
            } else if (isOneOf(name, DeviceParameters)) {
                if (!isToken(value))
                    return refuse(argument + " is not taken: its value is not a number, a "
                                             "boolean or a /Name");
                job.deviceParameters.emplace_back(name, value);
            } else {
                return refuse(argument + " is not taken by the worker");
            }
        } else if (startsWith(argument, "-s") || startsWith(argument, "-S")) {
            const std::size_t equals = argument.find('=');
            if (equals == std::string::npos)
                return refuse(argument + " needs a value");
            const std::string name = argument.substr(2, equals - 2);
            const std::string value = argument.substr(equals + 1);
            if (name == "DEVICE") {
                if (!isOneOf(value, Devices))
                    return refuse("the device " + value + " is not taken by the worker");
                job.device = value;
            } else if (name == "OutputFile") {
                job.outputFile = value;
            } else if (isOneOf(name, StringParameters)) {
                job.deviceParameters.emplace_back(name, postScriptString(value));
            } else {
                return refuse(argument + " is not taken by the worker");
            }
        } else {
            return refuse(argument + " is not taken by the worker");
        }
    }

    if (job.device.empty())
        return refuse("no device: -sDEVICE= is needed");
    if (job.inputFile.empty())
        return refuse("no input file");
    if (!job.outputFile.empty()) {
        if (const std::string why = whyNotAFile(job.outputFile); !why.empty())
            return refuse("output: " + why);
    }
    if (widthPoints.empty() != heightPoints.empty())
        return refuse("-dDEVICEWIDTHPOINTS and -dDEVICEHEIGHTPOINTS go together");
    if (!widthPoints.empty())
        job.pointSize = "[" + widthPoints + " " + heightPoints + "]";
    return job;
}

std::string postScriptString(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    text.reserve(bytes.size() * 2 + 2);
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text + ">";
}
