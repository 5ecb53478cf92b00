// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <sys/types.h>

// The process groups of this program's children. Every child (the script
// with the Ghostscript it starts, the printer program) runs in a group of
// its own and dies with this program, and nothing of a group outlives the
// program however it ends:
// - a normal end (the window closed, the command line done or stopped) kills
//   every group still running and waits until it is gone;
// - an exception that ends the program kills them on the way out;
// - a signal or a crash that ends it leaves each child its parent-death
//   signal, and a run folder that records the groups (see recordIn()), whose
//   next run kills what is left before it removes the folder.
namespace ChildGroups {

// In the child, between fork and exec (async-signal-safe): a group of its
// own, and `deathSignal` when this program ends. `parent` is this program's
// process id, read before the fork: a parent gone by then ends the child at
// once.
void enterOwnGroup(pid_t parent, int deathSignal);

// The group led by `leader`, a child just started with enterOwnGroup().
void add(pid_t leader);
// The group's leader has ended: whatever it left in the group is killed.
void ended(pid_t leader);

// Kills every group added and not yet ended (async-signal-safe).
void killAll();
// Kills them and waits a little while until none is left.
void endAll();

// From now on, every group added is written to `fd` too, one line each,
// "leader start-time", so a later program can tell the group from another
// that reused its number; until stopRecordingIn().
void recordIn(int fd);
void stopRecordingIn(int fd);

// Kills what is left of the groups in `record` (lines as recordIn() writes
// them) of a program that has ended. Only processes of this user are touched.
void killRecorded(const QByteArray &record);

} // namespace ChildGroups
