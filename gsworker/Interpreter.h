// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

struct JobArguments;

// Ghostscript's interpreter in this process, through Ghostscript's own
// library (iapi.h). It is started once, with -dSAFER, a device
// that prints no page and nothing to read; after that nothing is ever run in it here. A job
// runs in a fork of this process, a pristine copy of the started
// interpreter, which the job may change as it likes: the copy ends with it.
class Interpreter
{
public:
    Interpreter() = default;
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;
    ~Interpreter();

    // "" when started, otherwise why not.
    std::string start();

    // Runs `job` and closes the device, which writes out the output. Only in
    // a forked child whose standard output and error are the job's, whose
    // TMPDIR is `temporaryFolder`, and only once. Returns the exit status
    // `gs` would have ended with.
    int run(const JobArguments &job, const std::string &temporaryFolder);

private:
    void *m_instance = nullptr;
};
