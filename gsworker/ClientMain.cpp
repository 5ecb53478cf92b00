// SPDX-License-Identifier: GPL-3.0-or-later
// pressling-gs-client: hands one Ghostscript job to pressling-gs-worker and
// ends as `gs` with the same arguments would have.

#include "Client.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

const char Usage[] =
    "usage: pressling-gs-client [--socket PATH] [--time-limit SECONDS] [--memory-kb KIB]\n"
    "                           GHOSTSCRIPT-ARGUMENTS...\n"
    "Runs Ghostscript with the arguments in the worker at PATH (default:\n"
    "$PRESSLING_GS_WORKER), within the limits given (default 120 s and 2097152 KiB).\n";

} // namespace

int main(int argc, char **argv)
{
    // The client dies with whoever started it (the script), so a script
    // killed outright leaves no client behind, and the worker ends the job
    // as soon as its client is gone. One that is gone already is not
    // waited for.
    const pid_t starter = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != starter)
        return 125;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help") {
        const bool asked = !arguments.empty();
        [[maybe_unused]] const ssize_t ignored = write(asked ? 1 : 2, Usage, sizeof Usage - 1);
        return asked ? 0 : 125;
    }
    std::string socketPath;
    if (arguments[0] == "--socket" && arguments.size() >= 2) {
        socketPath = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    } else if (const char *fromEnvironment = std::getenv("PRESSLING_GS_WORKER")) {
        socketPath = fromEnvironment;
    }
    return runClient(socketPath, arguments);
}
