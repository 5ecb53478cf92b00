// SPDX-License-Identifier: GPL-3.0-or-later
// pressling-gs-worker: a warm Ghostscript for Pressling's rasterising
// script. It links Ghostscript's library, which is licensed under the GNU
// Affero General Public License, version 3 or later; it is a program of its
// own, reached over a socket, for that reason (see README.md beside it).

#include "Server.h"

#include <string>
#include <unistd.h>

namespace {

const char Usage[] =
    "usage: pressling-gs-worker --socket PATH\n"
    "Serves Ghostscript jobs on PATH, a socket in a folder of this user's alone, and\n"
    "prints \"ready\" once it does; pressling-gs-client hands it a job.\n";

} // namespace

int main(int argc, char **argv)
{
    const pid_t parent = getppid();
    if (argc != 3 || std::string(argv[1]) != "--socket") {
        const bool asked = argc == 2 && std::string(argv[1]) == "--help";
        [[maybe_unused]] const ssize_t ignored = write(asked ? 1 : 2, Usage, sizeof Usage - 1);
        return asked ? 0 : 2;
    }
    return Server(argv[2], parent).run();
}
