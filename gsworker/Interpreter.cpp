// SPDX-License-Identifier: GPL-3.0-or-later
// This file uses Ghostscript's library, which is licensed under the GNU
// Affero General Public License, version 3 or later. The worker is a
// program of its own for that reason; see README.md beside it.

#include "Interpreter.h"

#include "JobArguments.h"
#include "JobSetup.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// In the worker itself anything Ghostscript prints goes to its error
// output; its standard output tells the owner that the worker is ready.
// A job's child points both at the job's pipes, which are its 1 and 2.
int outputFd = 2;

void writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void say(const std::string &text)
{
    writeAll(2, text.data(), text.size());
}

int noInput(void *, char *, int)
{
    return 0;
}

int toOutput(void *, const char *bytes, int size)
{
    writeAll(outputFd, bytes, static_cast<std::size_t>(size));
    return size;
}

int toError(void *, const char *bytes, int size)
{
    writeAll(2, bytes, static_cast<std::size_t>(size));
    return size;
}

// -dSAFER refuses pipes already; this refuses them a second time, below
// PostScript, should a way round -dSAFER ever be found. (Output files are
// opened as "printers", so those stay.)
int noPipe(const gs_memory_t *, void *, const char *, char *, const char *, gp_file **)
{
    return gs_error_invalidfileaccess;
}

gsapi_fs_t noPipes = {nullptr, noPipe, nullptr, nullptr, nullptr};

// As Ghostscript's own program words an error that ends a run.
void sayUnrecoverable(int exitCode)
{
    gsapi_revision_t revision{};
    if (gsapi_revision(&revision, sizeof revision) != 0)
        return;
    char line[200];
    std::snprintf(line, sizeof line, "%s %ld.%02ld.%ld: Unrecoverable error, exit code %d\n",
                  revision.product, revision.revision / 1000, revision.revision % 1000 / 10,
                  revision.revision % 10, exitCode);
    say(line);
}

// Sets the job's switches, which the interpreter reads from systemdict;
// each one that cannot be set is said, and the job fails as `gs` would.
bool setSwitches(void *instance, const JobArguments &job)
{
    bool set = true;
    for (const std::string &name : job.switches) {
        if (gsapi_set_param(instance, name.c_str(), "true", gs_spt_parsed) < 0) {
            say("pressling-gs-worker: -d" + name + " could not be set\n");
            set = false;
        }
    }
    return set;
}

// -dSAFER lets the job reach its own files and nothing else: its input, the
// program's PostScript files it runs, its output and its temporary folder.
void permitJobFiles(void *instance, const JobArguments &job, const std::string &temporaryFolder)
{
    gsapi_add_control_path(instance, GS_PERMIT_FILE_READING, job.inputFile.c_str());
    for (const std::string &file : job.shippedFiles)
        gsapi_add_control_path(instance, GS_PERMIT_FILE_READING, file.c_str());
    if (!job.outputFile.empty())
        gsapi_add_control_path(instance, GS_PERMIT_FILE_WRITING, job.outputFile.c_str());
    // Files within the job's temporary folder (the trailing separator),
    // which Ghostscript finds through TMPDIR.
    const std::string temporaryFiles = temporaryFolder + "/";
    for (const int permission :
         {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_add_control_path(instance, permission, temporaryFiles.c_str());
}

// Runs the job's PostScript and files in their order; the status `gs` would
// end with, 0 while none failed.
int runSteps(void *instance, const JobArguments &job)
{
    int exitCode = 0;
    for (const JobArguments::Step &step : job.steps) {
        // As Ghostscript's own program runs -c and files, so errors are
        // reported and a figure's EPS handling applies just the same. Its
        // program finds a relative file name in the current folder by a
        // flag of its own; the file is opened here by name instead.
        const std::string text = postScriptString(step.text);
        const std::string line = step.isFile
                                     ? "{ " + text +
                                           " dup status { pop pop pop pop /run .systemvar exec }"
                                           " { /undefinedfilename signalerror } ifelse } execute0"
                                     : text + " .runstring";
        const int code = gsapi_run_string(instance, line.c_str(), 0, &exitCode);
        if (code == gs_error_Quit)
            return exitCode;
        if (code < 0) {
            sayUnrecoverable(exitCode);
            return code <= gs_error_Fatal ? 1 : 255;
        }
    }
    return 0;
}

// Ghostscript's own end frees every object of the interpreter: a third of a
// small job's time, and most of the pages this child shares with the worker
// copied, for a process about to end. While the job's device is the current
// one, it is ended as Ghostscript's end would end it (the page device
// uninstalled, the output streams flushed) and closed by pointing it at
// /dev/null, which makes it write out and close its file; otherwise
// (`quit`), and for a device without a file such as bbox, which reports as
// it closes, Ghostscript's end does it all. A file could only spoil its own
// page here, as it can with `gs`. Whether the device was closed here.
bool closeDeviceQuickly(void *instance, const JobArguments &job)
{
    if (job.outputFile.empty())
        return false;
    const std::string finish =
        "currentdevice /" + job.device +
        " finddevice eq {"
        " currentdevice .uninstallpagedevice flush (%stderr) (w) file flushfile"
        " mark /OutputFile (/dev/null) 3 index putdeviceprops pop pop"
        " } { quit } ifelse";
    int exitCode = 0;
    return gsapi_run_string(instance, finish.c_str(), 0, &exitCode) == 0;
}

} // namespace

Interpreter::~Interpreter()
{
    if (m_instance) {
        gsapi_exit(m_instance);
        gsapi_delete_instance(m_instance);
    }
}

std::string Interpreter::start()
{
    if (gsapi_new_instance(&m_instance, nullptr) < 0) {
        m_instance = nullptr;
        return "Ghostscript's library cannot make an interpreter";
    }
    gsapi_set_stdio(m_instance, noInput, toOutput, toError);
    gsapi_set_arg_encoding(m_instance, GS_ARG_ENCODING_UTF8);
    gsapi_add_fs(m_instance, &noPipes, nullptr);
    // Started on a colour device that no job may name, which never prints
    // a page: colour management then reads and links the colour profiles
    // once, here, instead of in every job, which saves a third of a small
    // job's time. A job selects its own device. Ghostscript sets up its
    // glyph-name-to-Unicode table at start only for a device that asks for
    // it; ProvideUnicode has it set up for the vector jobs' pdfwrite too, or
    // their TrueType text would copy out as the symbols' codes.
    const char *arguments[] = {"pressling-gs-worker",
                               "-dSAFER",
                               "-dNOPAUSE",
                               "-dBATCH",
                               "-dQUIET",
                               "-dProvideUnicode",
                               "-sDEVICE=ppmraw",
                               "-sOutputFile=/dev/null"};
    const int code = gsapi_init_with_args(m_instance, static_cast<int>(std::size(arguments)),
                                          const_cast<char **>(arguments));
    if (code < 0 && code != gs_error_Quit)
        return "Ghostscript did not start (error " + std::to_string(code) + ")";
    return {};
}

void Interpreter::warmUpFor(const std::string &device)
{
    if (!m_warmed.insert(device).second)
        return;
    // Drawn on a device of the job's colour model that no job may name, so
    // that no job's device is ever opened here: the started one (RGB), or
    // a grey or CMYK one. Vector pages take the started one's profile.
    const std::string select = "/" + device +
                               " finddevice getdeviceprops >> /ProcessColorModel get"
                               " dup /DeviceGray eq { /pgmraw finddevice setdevice } if"
                               " /DeviceCMYK eq { /psdcmyk finddevice setdevice } if ";
    // A 1 by 1 fill and image in each colour space. Grey and RGB cost little
    // and go together; CMYK, the costly one, goes alone.
    for (const char *colours :
         {"0 setgray 0 0 1 1 rectfill 1 1 8 [1 0 0 1 0 0] {<00>} image "
          "0 0 0 setrgbcolor 0 0 1 1 rectfill 1 1 8 [1 0 0 1 0 0] {<000000>} false 3 colorimage",
          "0 0 0 1 setcmykcolor 0 0 1 1 rectfill "
          "1 1 8 [1 0 0 1 0 0] {<00000000>} false 4 colorimage"})
        // Should a device be missing from this Ghostscript, the piece stops
        // and leaves nothing behind for the jobs: no operands, no error.
        m_warmUp.push_back("gsave { " + select + colours +
                           " } stopped { clear $error /newerror false put } if grestore");
}

void Interpreter::warmUpStep()
{
    if (m_warmUp.empty())
        return;
    const std::string piece = std::move(m_warmUp.front());
    m_warmUp.pop_front();
    int exitCode = 0;
    gsapi_run_string(m_instance, piece.c_str(), 0, &exitCode);
}

int Interpreter::run(const JobArguments &job, const std::string &temporaryFolder)
{
    outputFd = 1;
    int status = setSwitches(m_instance, job) ? 0 : 1;
    permitJobFiles(m_instance, job, temporaryFolder);
    int exitCode = 0;
    if (status == 0 && gsapi_run_string(m_instance, jobSetup(job).c_str(), 0, &exitCode) < 0) {
        say("pressling-gs-worker: the device " + job.device + " could not be set up\n");
        status = 1;
    }
    if (status == 0)
        status = runSteps(m_instance, job);
    if (status == 0 && closeDeviceQuickly(m_instance, job))
        return status;
    const int closed = gsapi_exit(m_instance);
    if (status == 0 && closed < 0 && closed != gs_error_Quit)
        status = 1;
    return status;
}
