// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether a Pressling conversion is running for this user: each run holds
// the lock "run.lock" in its folder ("run-*" under $XDG_RUNTIME_DIR/pressling,
// else ~/.cache/pressling/runs) for as long as it works. The printer program
// asks, to say that a change of its preferences is for the next run: a run
// reads them once, when it starts.
namespace RunLocks {

// True when any run's lock is held by a process that is still there. Reads
// the locks, never takes one: a run that has just ended is left for the next
// run to clear away.
bool anyHeld();

} // namespace RunLocks
