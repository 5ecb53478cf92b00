// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct JobArguments;

// What a job's Ghostscript wrote, in the order it came, for the client to
// write out again; and what its end tells: a status as `gs` under `timeout`
// would have given, and a reason a user can read.
class JobLog
{
public:
    enum Stream
    {
        Out,
        Err
    };
    struct Chunk
    {
        Stream stream;
        std::string bytes;
    };
    // How the job's process ended.
    struct End
    {
        bool stoppedAtLimit = false; // the worker stopped it at the time limit
        bool exited = true;
        int exitStatus = 0;
        int signal = 0;
        double cpuSeconds = 0;
    };
    struct Verdict
    {
        int status = 0;
        std::string reason; // empty when the job succeeded
    };

    // A file that prints without end is kept to this much; the rest is
    // counted and read for the reason only.
    static constexpr std::size_t Kept = 1 << 20;

    void add(Stream stream, const char *bytes, std::size_t size);
    // Ends the last lines that had no line end.
    void close();

    const std::vector<Chunk> &chunks() const { return m_chunks; }
    std::size_t leftOut() const { return m_leftOut; }
    Verdict verdict(const End &end, const JobArguments &job) const;

private:
    void readLine(const std::string &line);

    std::vector<Chunk> m_chunks;
    std::size_t m_kept = 0;
    std::size_t m_leftOut = 0;
    std::string m_partial[2];
    bool m_memory = false;
    std::string m_error;     // "/undefined in foo" from the first "Error: " line
    std::string m_firstLine; // the first line that is not blank
};
