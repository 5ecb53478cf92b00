#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a tree of small files in a temporary folder (100,000 unless given)
# and times the add-folder command and the drop of that folder, with the list
# shown in a view. Prints the figures; asserts nothing.
#
#   bash bench/folder_scan.sh [number of files]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
FILES=${1:-100000}

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPRESSLING_BUILD_BENCH=ON -DPRESSLING_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target folder_scan_bench -j"${JOBS:-2}" >/dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pressling-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

echo "$FILES files in a tree of folders, and again in one folder, under $WORK"
"$BUILD_DIR/bench/folder_scan_bench" "$WORK" "$FILES"
echo "second run (the file system's caches are warm now):"
"$BUILD_DIR/bench/folder_scan_bench" "$WORK" "$FILES"
