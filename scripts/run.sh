#!/usr/bin/env bash
# Sets up, builds and starts Pressling on the bundled script, printer and samples.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$BUILD_DIR/stage/pressling" "$@"
