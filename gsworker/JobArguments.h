// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <utility>
#include <vector>

// One job's request: the worker's own options, then the arguments a script
// would give `gs` for the same page. Only what a page needs is taken: one
// device of a short list, its resolution and size, a short list of device
// parameters, one output file, one input file, PostScript given with -c and
// the PostScript files that ship with the program, named by their full path.
// Anything else, above all anything that would weaken -dSAFER or reach
// another file, is refused with the reason.
struct JobArguments
{
    // One thing to run, in the order given: PostScript from -c, or the
    // input file.
    struct Step
    {
        bool isFile = false;
        std::string text;
    };

    std::string device;
    std::string resolution; // a PostScript array "[x y]", or empty
    std::string pixelSize;  // a PostScript array "[w h]" from -g, or empty
    std::string pointSize;  // a PostScript array "[w h]" from -dDEVICE*POINTS, or empty
    // Names the interpreter itself reads from systemdict (-dEPSCrop,
    // -dFIXEDMEDIA ...); each is set to true.
    std::vector<std::string> switches;
    // Device parameters in the order given: name, PostScript value.
    std::vector<std::pair<std::string, std::string>> deviceParameters;
    std::string outputFile;
    std::string inputFile;
    // Files of `shippedFolder` run before the input.
    std::vector<std::string> shippedFiles;
    std::vector<Step> steps;

    std::string timeLimitText = "120"; // seconds, as given
    double timeLimit = 120;
    long long memoryKb = 2097152;

    bool hasSwitch(const std::string &name) const;
    // Whether the job names `name` itself (-dName, -sName, -sOutputFile).
    bool names(const std::string &name) const;

    // The job in `arguments`; when they make none, `refusal` says why.
    // `shippedFolder` (a full path ending in "/") holds the PostScript files
    // that may be run besides the one input; none when empty.
    static JobArguments parse(const std::vector<std::string> &arguments, std::string &refusal,
                              const std::string &shippedFolder = {});
};

// `bytes` as a PostScript string that no byte can end early: <68656c6c6f>.
std::string postScriptString(const std::string &bytes);
