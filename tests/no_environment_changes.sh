#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Program code never changes its own environment: another thread may read it
# at that moment (Qt's platform plugins, the print service), and a setting
# meant for one child reaches every child started meanwhile. A child gets its
# settings in an environment of its own (ChildEnvironment, or
# QProcess::setProcessEnvironment). Tests and benchmarks may change theirs.
#
# The one exception: the Ghostscript worker's job process, a single-threaded
# child forked for one job that never returns, sets TMPDIR for the library
# it runs in-process, which reads nothing else.
set -eu
cd "$1"
found=$(find . \( -path ./tests -o -path ./bench -o -path './build*' -o -path ./.git \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -exec grep -nE \
    '(^|[^[:alnum:]_])(setenv|unsetenv|putenv|clearenv|qputenv|qunsetenv)[[:space:]]*\(' {} + |
    grep -v '^\./gsworker/Server\.cpp:[0-9]*: *setenv("TMPDIR", job\.temporaryFolder' || true)
if [ -n "$found" ]; then
    echo "program code changes its own environment; give the child an environment of its own:" >&2
    echo "$found" >&2
    exit 1
fi
