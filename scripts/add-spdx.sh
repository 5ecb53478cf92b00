#!/usr/bin/env bash
# Gives every source file the project's licence as an SPDX line at the top of
# its header: `// SPDX-License-Identifier: GPL-3.0-or-later` in C++,
# `# SPDX-License-Identifier: GPL-3.0-or-later` in CMake, shell and Python
# (below the #! line of a script), `% ...` in PostScript. A file that names a licence already, any
# licence, is left as it is, so running it twice changes nothing.
#
#   bash scripts/add-spdx.sh           adds the line where it is missing
#   bash scripts/add-spdx.sh --check   lists the files without one; fails if any
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
identifier='SPDX-License-Identifier: GPL-3.0-or-later'
check=0
[ "${1:-}" = --check ] && check=1

# The comment marker of a file's language; nothing for files that are not
# source (data, images, manual pages, desktop entries).
marker() {
  case $1 in
    *.cpp | *.h) echo '//' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.bash | *.py) echo '#' ;;
    *.ps) echo '%' ;;
    *) if head -c 2 "$1" | grep -q '^#!'; then echo '#'; fi ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  if [ ! -f "$file" ] || [ -L "$file" ]; then continue; fi
  comment=$(marker "$file")
  [ -n "$comment" ] || continue
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier:' && continue
  if [ "$check" = 1 ]; then
    echo "pressling: $file has no SPDX licence line (run: bash scripts/add-spdx.sh)" >&2
    status=1
    continue
  fi
  # The line opens the header comment; a file without one gets a blank line
  # between the licence and its code.
  awk -v line="$comment $identifier" -v comment="$comment" '
    function is_comment(text) {
      if (comment == "%") return text ~ /^%([^!]|$)/
      return comment == "//" ? text ~ /^(\/\/|\/\*)/ : text ~ /^#([^!]|$)/ && text !~ /^#(include|pragma|define|if|endif)/
    }
    NR == 1 && /^(#!|%!)/ { print; next }
    !done {
      print line
      if (!is_comment($0)) print ""
      done = 1
    }
    { print }
    END { if (!done) print line }
  ' "$file" >"$file.spdx"
  cat "$file.spdx" >"$file" # keeps the file's mode
  rm "$file.spdx"
done < <(git ls-files -z)
exit $status
