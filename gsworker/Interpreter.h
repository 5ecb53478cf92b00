// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <deque>
#include <set>
#include <string>

struct JobArguments;

// Ghostscript's interpreter in this process, through Ghostscript's own
// library (iapi.h). It is started once, with -dSAFER, a device that prints
// no page and nothing to read. A job runs in a fork of this process, a
// pristine copy of the started interpreter, which the job may change as it
// likes: the copy ends with it.
//
// The one thing run here after the start is the warm-up: Ghostscript links
// two colour profiles the first time a colour goes from one to the other,
// which takes up to 90 ms for CMYK, the better part of a small figure's
// time, and a job's copy would make the links again every time. So once a
// job on a device has been handed out, the colours of each colour space
// are drawn here on a device of the same kind, a little at a time between
// jobs, and the jobs after it find the links made. The drawing keeps
// nothing else: each piece runs within gsave and grestore.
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

    // Queues the warm-up for jobs on `device`, unless it was queued before.
    void warmUpFor(const std::string &device);
    // Whether warm-up pieces are waiting.
    bool warmingUp() const { return !m_warmUp.empty(); }
    // Runs the next piece of warm-up, some tens of milliseconds at most.
    void warmUpStep();

private:
    void *m_instance = nullptr;
    std::set<std::string> m_warmed;
    std::deque<std::string> m_warmUp;
};
