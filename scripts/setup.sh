#!/usr/bin/env bash
# Installs what Pressling needs from Debian's packages (only what is missing)
# and builds it. Sourced by run.sh and test.sh; BUILD_DIR is set on return.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev qcoro-qt6-dev
  libqpdf-dev zlib1g-dev qpdf ghostscript fonts-liberation xdg-utils
  # The Ghostscript worker links Ghostscript's library.
  libgs-dev
  libgtest-dev libgmock-dev
  # Tests only: reading PDFs back (pdftotext, pdffonts) and the many-machines recipe.
  poppler-utils parallel
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "pressling: missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "pressling: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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
