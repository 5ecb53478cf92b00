// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

// The worker's client: hands one job to the worker at `socketPath` and
// stands in for `gs` while it runs. Ghostscript's output and error output
// come out on its own; the reason, when the job failed, comes last on its
// error output as "pressling-gs-worker: REASON". Its exit status is the
// job's, as `timeout SECONDS gs ARGUMENTS` would give it: 0, Ghostscript's
// own status on an error, 124 at the time limit, 128 + N when Ghostscript
// died of signal N; 125 when the job could not be run at all (refused
// arguments, no worker, the worker gone before the job ended).
int runClient(const std::string &socketPath, const std::vector<std::string> &arguments);
