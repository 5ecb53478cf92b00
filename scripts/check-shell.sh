#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs shellcheck on every shell script of the repository (each file git
# knows whose first line starts sh or bash) and on any script named on the
# command line, such as those the build writes.
#
#   bash scripts/check-shell.sh [SCRIPT...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts=()
while IFS= read -r -d '' file; do
    if [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#! ?(/usr/bin/env +|/bin/|/usr/bin/)(ba)?sh( |$)'; then
        scripts+=("$file")
    fi
done < <(git ls-files -z)
shellcheck --external-sources "${scripts[@]}" "$@"
