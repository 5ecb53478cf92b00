#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's GNU Parallel recipe, run here on one machine: two shards of a
# file list, two at a time, through the built program. Every PDF must be made,
# the exit statuses must add up (one shard holds a file that fails), and
# results.tsv must hold one line per file and nothing else, so that the
# recipe's own `grep -v '^ok'` lists exactly the file that failed.
#   parallel_recipe.sh STAGE_DIR
set -eu
stage=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/figures" "$work/pdf"
mkdir -m 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

for name in "a b" "c'd" "e\$f"; do
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 40 30\n0 0 1 setrgbcolor 5 5 30 20 rectfill showpage\n' \
    >"$work/figures/$name.eps"
done
printf '%%!PS\nshowpage\n' >"$work/figures/README"
printf '%s\n' "$work/figures/a b.eps" "$work/figures/c'd.eps" "$work/figures/e\$f.eps" \
  "$work/figures/README" >"$work/files.txt"

status=0
parallel -j 2 -N 2 --joblog "$work/jobs.log" \
  -q "$stage/pressling" --convert -j 1 -o "$work/pdf" -- {} :::: "$work/files.txt" \
  >"$work/results.tsv" 2>"$work/runs.log" || status=$?

fail() {
  echo "parallel_recipe: $*" >&2
  cat "$work/results.tsv" "$work/runs.log" "$work/jobs.log" >&2
  exit 1
}
# GNU Parallel's status counts the shards that failed; its job log has each
# shard's own status in the seventh column.
[ "$status" -eq 1 ] || fail "parallel ended with $status, not 1"
[ "$(awk 'NR > 1 { print $7 }' "$work/jobs.log" | sort | tr '\n' ' ')" = "0 1 " ] ||
  fail "the shards' statuses are not 0 and 1"
for name in "a b" "c'd" "e\$f"; do
  [ -f "$work/pdf/$name.pdf" ] || fail "no PDF for $name.eps"
  sh "$(dirname "$0")/../support/pdf-readers.sh" "$work/pdf/$name.pdf" || fail "a reader complains"
done
[ "$(grep -c '^ok' "$work/results.tsv")" -eq 3 ] || fail "not three ok lines"
grep -q "^failed	$work/figures/README	126	" "$work/results.tsv" || fail "no failed line"
[ "$(wc -l <"$work/results.tsv")" -eq 4 ] || fail "results.tsv holds more than one line per file"
[ "$(grep -v '^ok' "$work/results.tsv" | cut -f 2)" = "$work/figures/README" ] ||
  fail "grep -v '^ok' lists more than the file that failed"
[ "$(grep -c '^converted ' "$work/runs.log")" -eq 2 ] || fail "not one summary per shard on stderr"
echo "parallel_recipe: ok"
