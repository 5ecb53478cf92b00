#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and makes the Debian package
# pressling_<version>_<arch>.deb; prints where it is.
#
#   bash scripts/package.sh [OUTPUT FOLDER]    (default: build/package)
set -euo pipefail
# A package is made from the plain build, never from the sanitised one.
export PRESSLING_SANITIZE=0
# shellcheck source=SCRIPTDIR/setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

out=$(realpath -m "${1:-$BUILD_DIR/package}")
work=$(mktemp -d "$BUILD_DIR/cpack.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB -B "$work" --config "$BUILD_DIR/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "pressling: the package could not be made" >&2
  exit 1
fi
mkdir -p "$out"
for deb in "$work"/*.deb; do
  mv -f "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
