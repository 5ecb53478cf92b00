#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it with the
# checked-in .clang-format. Each file is compared whole, since
# `clang-format --dry-run` does not report include blocks it would reorder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
while IFS= read -r -d '' file; do
    if ! clang-format --style=file "$file" | cmp -s - "$file"; then
        echo "pressling: $file is not formatted (run: clang-format -i $file)" >&2
        status=1
    fi
done < <(git ls-files -z '*.cpp' '*.h')
exit $status
