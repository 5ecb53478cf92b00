// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobSetup.h"

#include "JobArguments.h"

// Builds the setup in one dictionary of five entries: paper, device and properties are defined in
// it. A first putdeviceprops gives the device its resolution and size, and a second gives it the
// parameters it knows. The dictionary is closed before setdevice, so these names never reach the
// job.
std::string jobSetup(const JobArguments &job)
{
    // `paper` is read from the running interpreter's page device before the job's device is found.
    // `properties` closes the pairs that getdeviceprops leaves after its mark into a dictionary,
    // which later steps query with `known`.
    std::string ps = "5 dict begin\n"
                     "/paper currentpagedevice /PageSize get aload pop 2 array astore def\n"
                     "/device /" +
                     job.device +
                     " finddevice def\n"
                     "/properties device getdeviceprops >> def\n"
                     "mark\n";
    // Each value is pasted in as PostScript text, as the job gave it; an empty string means it was
    // not given.
    if (!job.resolution.empty())
        ps += "/HWResolution " + job.resolution + "\n";
    if (!job.pixelSize.empty())
        ps += "/HWSize " + job.pixelSize + "\n";
    if (!job.pointSize.empty())
        ps += "/PageSize " + job.pointSize + "\n";
    // As Ghostscript's own start does with the system's paper: it replaces
    // a device's built-in Letter or A4 only.
    if (job.pixelSize.empty() && job.pointSize.empty())
        ps += "properties /PageSize get\n"
              "dup 0 get 0.5 add cvi 612 eq 1 index 1 get 0.5 add cvi 792 eq and\n"
              "1 index 0 get 0.5 add cvi 595 eq 2 index 1 get 0.5 add cvi 842 eq and or exch pop\n"
              "{ /PageSize paper } if\n";
    // The first putdeviceprops leaves the device, which is popped. The second leaves it for
    // setdevice, after `end`.
    ps += "device putdeviceprops pop\nmark\n";
    std::string given = "<< ";
    // A name is set only when the device's properties already know it, so unknown parameters are
    // skipped instead of failing. Every name, known or not, is recorded in `given`.
    const auto put = [&](const std::string &name, const std::string &value) {
        ps += "properties /" + name + " known { /" + name + " " + value + " } if\n";
        given += "/" + name + " true ";
    };
    for (const auto &[name, value] : job.deviceParameters)
        put(name, value);
    if (!job.outputFile.empty())
        put("OutputFile", postScriptString(job.outputFile));
    // Switches are only recorded as given, never set on the device. For example, a parameter Foo
    // and a switch BATCH make "<< /Foo true /BATCH true >>".
    for (const std::string &name : job.switches)
        given += "/" + name + " true ";
    given += ">>";
    ps += "device putdeviceprops\nend\nsetdevice\n";

    if (job.hasSwitch("FIXEDMEDIA"))
        ps += "currentpagedevice dup length dict copy\n"
              "dup /Policies 1 index /InputAttributes 2 copy get dup length dict copy\n"
              "dup 0 2 copy get dup length dict copy\n"
              "dup /PageSize 7 index /PageSize get put put put\n"
              "2 copy get dup length dict copy dup /PageSize 7 put put\n"
              "setpagedevice\n";
    ps += "mark 18 dup dtransform exch abs cvi 31 add 32 idiv 4 mul exch abs cvi mul\n"
          "cachestatus pop pop pop pop pop exch pop 0.01 mul cvi .max dup 10 idiv exch\n"
          "setcacheparams\n"
          ".setdefaultscreen initgraphics\n";
    if (job.device == "pdfwrite")
        ps += ".distillersettings /default get\n"
              "dup length .distillercommon length add dict begin\n"
              ".distillercommon 2 { {\n"
              "  systemdict 2 index known " +
              given +
              " 3 index known or { pop pop } { def } ifelse\n"
              "} forall } repeat\n"
              "currentdict end .setdistillerparams\n"
              "newpath fill\n";
    return ps + "save pop\n";
}
