#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads each PDF as the readers people use do, and fails with what they said
# when any of them complains. qpdf checks the file's structure and decodes its
# streams; pdftoppm (Poppler) draws every page and reports an image it cannot
# draw, a colour space it does not know or a broken stream, even where it
# goes on and shows a blank. A warning counts as a failure: the page a reader
# shows after one may be blank.
#   pdf-readers.sh PDF...
status=0
for pdf in "$@"; do
  if ! said=$(qpdf --check "$pdf" 2>&1); then
    printf '%s: qpdf --check: %s\n' "$pdf" \
      "$(printf '%s\n' "$said" | grep -v -e '^checking ' -e '^PDF Version' -e '^File is not' | head -n 5)"
    status=1
  fi
  if ! said=$(pdftoppm -r 20 "$pdf" 2>&1 >/dev/null) || [ -n "$said" ]; then
    printf '%s: pdftoppm: %s\n' "$pdf" "$(printf '%s\n' "$said" | head -n 5)"
    status=1
  fi
done
exit "$status"
