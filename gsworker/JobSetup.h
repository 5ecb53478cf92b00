// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

struct JobArguments;

// The PostScript that sets the interpreter up for one job, run before
// anything of the job's own. The interpreter was started once on a device
// of its own; this does for the job's device what Ghostscript's start does
// for the device named on its command line, in the same order, so a page
// comes out as `gs` with the same arguments would make it:
// - the device gets the resolution and size, then those of the job's
//   parameters it knows; without a size it gets the default paper;
// - it is selected, with the default screen for its resolution;
// - -dFIXEDMEDIA holds the page size against the file's own requests;
// - the glyph cache is sized for the resolution, the graphics state reset;
// - pdfwrite gets the default distiller settings the job does not set, and
//   learns the initial graphics state, so it writes no state of its own;
// - a save is made, so a file's grestoreall comes back to this device.
std::string jobSetup(const JobArguments &job);
