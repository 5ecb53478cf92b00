// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Opens the window with the files and folders the command line names, or
// hands them to the window already open in this session and ends; returns
// the exit status.
int runWindowMode(int argc, char *argv[]);
