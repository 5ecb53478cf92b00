#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Pressling needs from Debian's packages (only what is missing)
# and builds it. Sourced by run.sh and test.sh; BUILD_DIR is set on return.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The program reads JPEG, PNG and cursor files only, whose readers Qt's own
# libqt6gui6 brings; Qt's extra image-format plugins are not needed.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qcoro-qt6-dev
  libqpdf-dev zlib1g-dev qpdf ghostscript fonts-liberation xdg-utils
  # The Ghostscript worker links Ghostscript's library.
  libgs-dev
  libgtest-dev libgmock-dev
  # Tests only: reading PDFs back (pdftotext, pdffonts) and the many-machines recipe.
  poppler-utils parallel
  # Tests only: checking the package, its manual pages, its software-centre
  # metadata and its bash completion as a Debian system would.
  lintian man-db appstream bash-completion desktop-file-utils
  # Tests only: a private session bus for the desktop notices.
  dbus-daemon
  # Tests only: the producers whose EPS files make the test corpus (groff-base
  # and libtk8.6's shipped figures too).
  gnuplot-nox python3-matplotlib graphviz fig2dev groff-base libtk8.6
)

bash "$ROOT/scripts/install-packages.sh" "${PACKAGES[@]}"

if [ "${PRESSLING_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR="$ROOT/build-sanitize"
  sanitize=ON
else
  BUILD_DIR="$ROOT/build"
  sanitize=OFF
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DPRESSLING_SANITIZE=$sanitize >/dev/null
if ! cmake --build "$BUILD_DIR" -j"$(nproc)" >"$BUILD_DIR/build.log" 2>&1; then
  cat "$BUILD_DIR/build.log" >&2
  echo "pressling: the build failed (log: $BUILD_DIR/build.log)" >&2
  exit 1
fi
export BUILD_DIR
