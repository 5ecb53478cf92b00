// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <QString>

struct CommandLineRequest;

// Told at the end of a run: how many entries became PDFs, how many did not,
// and the output folder's text; or, for a run refused before it started, why.
using BatchEnded = std::function<void(int converted, int failed, const QString &outputFolder,
                                      const QString &refusal)>;

// Runs `pressling --convert ...` without any window and returns the exit status.
int runBatchMode(int &argc, char **argv, const CommandLineRequest &request,
                 const BatchEnded &ended = {});
