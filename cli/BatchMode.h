// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

struct CommandLineRequest;

// Runs `pressling --convert ...` without any window and returns the exit status.
int runBatchMode(int &argc, char **argv, const CommandLineRequest &request);
