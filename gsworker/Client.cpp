// SPDX-License-Identifier: GPL-3.0-or-later

#include "Client.h"

#include "Wire.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The status for a job that could not be run at all.
constexpr int NotRun = 125;

bool writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        // An interrupted write is retried. A write of zero bytes counts as failure so the loop
        // cannot spin.
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void sayReason(const std::string &reason)
{
    // Goes to the client's own error output. A failing write is ignored, since nothing is left to
    // tell.
    const std::string line = "pressling-gs-worker: " + reason + "\n";
    writeAll(2, line.data(), line.size());
}

int fail(const std::string &why)
{
    sayReason(why);
    return NotRun;
}

// A worker ends its job at the job's time limit and answers at once; one
// that has not answered a while after it is stopped or wedged, and the
// client gives up rather than wait for ever. The default is the worker's.
constexpr double Grace = 5;
constexpr double DefaultLimit = 120;

double answerLimit(const std::vector<std::string> &arguments)
{
    double limit = DefaultLimit;
    // Reads only leading "--name value" pairs, stopping at the first argument without "--"; a
    // later --time-limit wins. Given "--time-limit 30 -q", the result is 30 + 5 = 35. A value that
    // is zero, negative or unparsable gives 120 + 5.
    for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i].rfind("--", 0) == 0; i += 2)
        if (arguments[i] == "--time-limit")
            limit = std::strtod(arguments[i + 1].c_str(), nullptr);
    return (limit > 0 ? limit : DefaultLimit) + Grace;
}

} // namespace

int runClient(const std::string &socketPath, const std::vector<std::string> &arguments)
{
    sockaddr_un address{};
    // sun_path needs room for the terminating NUL too, hence >=.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return fail("no usable socket path for the worker: '" + socketPath + "'");
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // A descriptor of the client's current folder, passed to the worker with the request.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(std::string("cannot open the current folder: ") + std::strerror(errno));
    const int worker = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (worker < 0 || connect(worker, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return fail("cannot reach the worker at " + socketPath + ": " + std::strerror(errno));
    if (!Wire::sendRequest(worker, arguments, folder))
        return fail(std::string("cannot hand the job to the worker: ") + std::strerror(errno));
    // Closed only once the request is sent; on the failure paths above, the process ends anyway.
    close(folder);

    using Clock = std::chrono::steady_clock;
    const double limit = answerLimit(arguments);
    // The deadline is fixed once, so interrupted polls and streamed output do not push it back.
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(limit));
    // Each message is a one-byte kind followed by its body; the buffer is larger than the largest
    // body.
    std::string message(Wire::LargestBody + 8, '\0');
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wait{worker, POLLIN, 0};
        // Milliseconds round down, and a deadline already passed skips poll and counts as no
        // answer.
        const int ready = left.count() > 0 ? poll(&wait, 1, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return fail("the worker did not answer within " + std::to_string(int(limit)) + " s");
        const ssize_t size = recv(worker, message.data(), message.size(), 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            return fail(std::string("lost the worker: ") + std::strerror(errno));
        // Zero bytes means the worker closed the connection without an Exit message.
        if (size == 0)
            return fail("the worker ended before the job did");
        const char *body = message.data() + 1;
        // size is at least 1 here, so the body size cannot wrap.
        const auto bodySize = static_cast<std::size_t>(size) - 1;
        switch (message[0]) {
        case Wire::Out:
            writeAll(1, body, bodySize);
            break;
        case Wire::Err:
            writeAll(2, body, bodySize);
            break;
        case Wire::Exit: {
            int status = 0;
            std::string reason;
            // Ends the loop with the worker's status, after printing any reason it gave.
            Wire::readExit(body, bodySize, status, reason);
            if (!reason.empty())
                sayReason(reason);
            return status;
        }
        default:
            return fail("the worker's answer is not understood");
        }
    }
}
