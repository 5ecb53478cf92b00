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

// A job's arguments as they are read, one after the other. Each reading
// step below answers with the reason the job is refused, or "" to go on.
struct Reading
{
    Reading(const std::vector<std::string> &arguments, const std::string &shippedFolder)
        : arguments(arguments), shippedFolder(shippedFolder)
    {}

    const std::vector<std::string> &arguments;
    const std::string &shippedFolder;
    std::size_t next = 0;
    JobArguments job;
    // Kept apart until the end: one is of no use without the other.
    std::string widthPoints, heightPoints;
    // A -c or a file has come: Ghostscript is set up by then, so a switch
    // after it would change nothing.
    bool running = false;
};

// The worker's own options, which come first: --time-limit and --memory-kb.
std::string readWorkerOptions(Reading &reading)
{
    const std::vector<std::string> &arguments = reading.arguments;
    JobArguments &job = reading.job;
    for (; reading.next < arguments.size() && startsWith(arguments[reading.next], "--");
         reading.next += 2) {
        const std::string &option = arguments[reading.next];
        if (reading.next + 1 >= arguments.size())
            return option + " needs a value";
        const std::string &value = arguments[reading.next + 1];
        if (option == "--time-limit") {
            if (!isPositiveNumber(value) || std::strtod(value.c_str(), nullptr) > 999999)
                return "--time-limit takes seconds, more than 0: " + value;
            job.timeLimitText = value[0] == '+' ? value.substr(1) : value;
            job.timeLimit = std::strtod(value.c_str(), nullptr);
        } else if (option == "--memory-kb") {
            if (!isWholeNumber(value, 9))
                return "--memory-kb takes a whole number of KiB: " + value;
            job.memoryKb = std::atoll(value.c_str());
        } else {
            return "unknown option " + option;
        }
    }
    return {};
}

// A file to run. Before the input, a file of the program's own may come; the
// one input file is the job's page.
std::string addFile(Reading &reading, const std::string &path)
{
    JobArguments &job = reading.job;
    if (const std::string why = whyNotAFile(path); !why.empty())
        return "input: " + why;
    if (job.inputFile.empty() && isShipped(path, reading.shippedFolder)) {
        job.shippedFiles.push_back(path);
    } else {
        if (!job.inputFile.empty())
            return "only one input file is taken";
        job.inputFile = path;
    }
    job.steps.push_back({true, path});
    reading.running = true;
    return {};
}

// The arguments after -c. As Ghostscript reads them: everything up to the
// next switch is PostScript, each argument run on its own. A '-' before a
// digit is a negative number, not a switch.
void readPostScript(Reading &reading)
{
    const std::vector<std::string> &arguments = reading.arguments;
    while (reading.next + 1 < arguments.size()) {
        const std::string &code = arguments[reading.next + 1];
        if (!code.empty() &&
            (code[0] == '@' ||
             (code[0] == '-' && !std::isdigit(static_cast<unsigned char>(code[1])))))
            break;
        reading.job.steps.push_back({false, code});
        ++reading.next;
    }
    reading.running = true;
}

// -dNAME or -dNAME=VALUE: a switch the interpreter reads, the page's size in
// points, or a device parameter whose value is one harmless token.
std::string readDefinition(Reading &reading, const std::string &argument)
{
    JobArguments &job = reading.job;
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals - 2);
    const std::string value = equals != std::string::npos ? argument.substr(equals + 1) : "true";
    if (isOneOf(name, AlwaysOn) || isOneOf(name, Switches)) {
        if (value != "true")
            return argument + " is not taken: the worker only turns " + name + " on";
        if (isOneOf(name, Switches) && !job.hasSwitch(name))
            job.switches.push_back(name);
    } else if (name == "DEVICEWIDTHPOINTS" || name == "DEVICEHEIGHTPOINTS") {
        if (!isPositiveNumber(value))
            return argument + " is not a size in points";
        (name == "DEVICEWIDTHPOINTS" ? reading.widthPoints : reading.heightPoints) =
            value[0] == '+' ? value.substr(1) : value;
    } else if (isOneOf(name, DeviceParameters)) {
        if (!isToken(value))
            return argument + " is not taken: its value is not a number, a boolean or a /Name";
        job.deviceParameters.emplace_back(name, value);
    } else {
        return argument + " is not taken by the worker";
    }
    return {};
}

// -sNAME=TEXT: the device, the output file, or a device parameter whose value
// goes to the device as a string, whatever its bytes.
std::string readStringDefinition(JobArguments &job, const std::string &argument)
{
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return argument + " needs a value";
    const std::string name = argument.substr(2, equals - 2);
    const std::string value = argument.substr(equals + 1);
    if (name == "DEVICE") {
        if (!isOneOf(value, Devices))
            return "the device " + value + " is not taken by the worker";
        job.device = value;
    } else if (name == "OutputFile") {
        job.outputFile = value;
    } else if (isOneOf(name, StringParameters)) {
        job.deviceParameters.emplace_back(name, postScriptString(value));
    } else {
        return argument + " is not taken by the worker";
    }
    return {};
}

// A switch that sets the job up: -q, -o FILE, -r, -g, -d and -s.
std::string readSwitch(Reading &reading, const std::string &argument)
{
    JobArguments &job = reading.job;
    if (argument == "-q")
        return {};
    if (argument == "-o") {
        if (reading.next + 1 >= reading.arguments.size())
            return "-o needs a file";
        job.outputFile = reading.arguments[++reading.next];
        return {};
    }
    if (startsWith(argument, "-r")) {
        job.resolution = pair(argument.substr(2), isPositiveNumber);
        if (job.resolution.empty())
            return "-r takes a resolution such as -r300 or -r300x600: " + argument;
        return {};
    }
    if (startsWith(argument, "-g")) {
        job.pixelSize = pair(argument.substr(2), isPixelCount);
        if (job.pixelSize.empty() || argument.find('x') == std::string::npos)
            return "-g takes a size in pixels such as -g800x600: " + argument;
        return {};
    }
    if (startsWith(argument, "-d") || startsWith(argument, "-D"))
        return readDefinition(reading, argument);
    if (startsWith(argument, "-s") || startsWith(argument, "-S"))
        return readStringDefinition(job, argument);
    return argument + " is not taken by the worker";
}

// What a script would give `gs`, in its order: switches, then PostScript and
// files to run.
std::string readGhostscriptArguments(Reading &reading)
{
    for (; reading.next < reading.arguments.size(); ++reading.next) {
        const std::string &argument = reading.arguments[reading.next];
        std::string why;
        if (argument == "-c")
            readPostScript(reading);
        else if (argument == "-f")
            continue;
        else if (startsWith(argument, "-f"))
            why = addFile(reading, argument.substr(2));
        else if (argument.empty() || argument[0] != '-')
            why = addFile(reading, argument);
        else if (reading.running)
            why = argument + " comes after the first -c or file; switches go before";
        else
            why = readSwitch(reading, argument);
        if (!why.empty())
            return why;
    }
    return {};
}

// What a job cannot do without, and what can only be judged once every
// argument is in.
std::string completeJob(Reading &reading)
{
    JobArguments &job = reading.job;
    if (job.device.empty())
        return "no device: -sDEVICE= is needed";
    if (job.inputFile.empty())
        return "no input file";
    if (!job.outputFile.empty()) {
        if (const std::string why = whyNotAFile(job.outputFile); !why.empty())
            return "output: " + why;
    }
    if (reading.widthPoints.empty() != reading.heightPoints.empty())
        return "-dDEVICEWIDTHPOINTS and -dDEVICEHEIGHTPOINTS go together";
    if (!reading.widthPoints.empty())
        job.pointSize = "[" + reading.widthPoints + " " + reading.heightPoints + "]";
    return {};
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
    Reading reading{arguments, shippedFolder};
    refusal = readWorkerOptions(reading);
    if (refusal.empty())
        refusal = readGhostscriptArguments(reading);
    if (refusal.empty())
        refusal = completeJob(reading);
    return refusal.empty() ? std::move(reading.job) : JobArguments();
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
