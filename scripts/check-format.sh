#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file differs from what clang-format 14 (Debian 12's) makes
# of it with the checked-in .clang-format; another major version formats
# some constructs differently, so it is refused rather than used. Each file is
# compared whole, since `clang-format --dry-run` does not report include
# blocks it would reorder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter=
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null &&
        [[ $("$candidate" --version) =~ version\ 14\. ]]; then
        formatter=$candidate
        break
    fi
done
if [ -z "$formatter" ]; then
    found=$(clang-format --version 2>/dev/null || echo "no clang-format")
    echo "pressling: the format check needs clang-format 14 (found: $found);" \
        "install clang-format-14" >&2
    exit 1
fi
status=0
while IFS= read -r -d '' file; do
    if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
        echo "pressling: $file is not formatted (run: $formatter -i $file)" >&2
        status=1
    fi
done < <(git ls-files -z '*.cpp' '*.h')
exit $status
