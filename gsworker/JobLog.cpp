// SPDX-License-Identifier: GPL-3.0-or-later

#include "JobLog.h"

#include "JobArguments.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

namespace {

// Long lines are cut for the reason, as the script cuts them.
constexpr std::size_t ReasonWidth = 120;
constexpr std::size_t LongestLine = 4096;

// The words Ghostscript and the C library use when memory runs out.
bool mentionsMemory(std::string line)
{
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char *words :
         {"vmerror", "failed to map segment", "cannot allocate", "out of memory"})
        if (line.find(words) != std::string::npos)
            return true;
    return false;
}

} // namespace

void JobLog::add(Stream stream, const char *bytes, std::size_t size)
{
    // Only the first Kept bytes of the whole job are stored, and the rest is just counted: with 10
    // bytes of room and 25 given, 10 are kept and 15 go to m_leftOut.
    const std::size_t keep = std::min(size, Kept - m_kept);
    if (keep > 0) {
        // Output that follows on the same stream joins the last chunk, and a change of stream
        // opens a new one, so the chunks keep the order in which both streams wrote.
        if (m_chunks.empty() || m_chunks.back().stream != stream)
            m_chunks.push_back({stream, {}});
        m_chunks.back().bytes.append(bytes, keep);
        m_kept += keep;
    }
    m_leftOut += size - keep;

    // Each stream builds its own partial line, so output and error text never merge into one line.
    // Every byte is scanned, even bytes not kept.
    std::string &partial = m_partial[stream];
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n') {
            readLine(partial);
            partial.clear();
        } else if (partial.size() < LongestLine) {
            partial += bytes[i];
        }
    }
}

void JobLog::close()
{
    // A last line without a newline is read here, so close must come after the last add.
    for (std::string &partial : m_partial) {
        if (!partial.empty())
            readLine(partial);
        partial.clear();
    }
}

void JobLog::readLine(const std::string &line)
{
    if (!m_memory && mentionsMemory(line))
        m_memory = true;
    if (m_error.empty() && line.compare(0, 8, "Error: /") == 0) {
        const std::size_t in = line.find(" in ", 8);
        // The first space from index 7 must be the one before " in ", so the error name holds no
        // space. "Error: /undefined in foo" gives "/undefined in foo".
        if (in != std::string::npos && line.find(' ', 7) == in)
            m_error = line.substr(7).substr(0, ReasonWidth);
    }
    if (m_firstLine.empty() &&
        std::any_of(line.begin(), line.end(), [](unsigned char c) { return !std::isspace(c); }))
        m_firstLine = line.substr(0, ReasonWidth);
}

JobLog::Verdict JobLog::verdict(const End &end, const JobArguments &job) const
{
    // A signal is given the shell's status, so SIGKILL's 9 gives 137.
    const int status = end.exited ? end.exitStatus : 128 + end.signal;
    // Past the limit on the wall clock, or on the processor (SIGXCPU at the
    // soft limit, SIGKILL at the hard one).
    if (end.stoppedAtLimit || (!end.exited && end.signal == SIGXCPU) ||
        (!end.exited && end.signal == SIGKILL && end.cpuSeconds >= job.timeLimit))
        return {124, "time limit of " + job.timeLimitText + " s reached"};
    if (status == 0)
        return {};
    // A mention of memory outranks a signal or a Ghostscript error as the reason.
    if (m_memory)
        return {status, "memory limit reached"};
    if (!end.exited)
        return {status, "Ghostscript ended by signal " + std::to_string(end.signal) + " (" +
                            strsignal(end.signal) + ")"};
    if (!m_error.empty())
        return {status, "Ghostscript error " + m_error};
    return {status, "Ghostscript failed (exit status " + std::to_string(status) + ")" +
                        (m_firstLine.empty() ? "" : ": " + m_firstLine)};
}
