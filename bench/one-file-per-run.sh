#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One file per run, as build systems call a converter (one command per figure,
# `make -j`, latexmk): each figure of a generated corpus is converted by its
# own `pressling --convert`, against `ps2pdf -dEPSCrop` and `gs` on the same
# file, the commands taking turns file by file. Per file and per command the
# median wall time over ROUNDS rounds counts; the table prints the median over
# the files and its ratio to ps2pdf's, then the verdicts against the goals.
# `pressling --version` is timed too: the floor of Pressling's own start.
# Prints figures, asserts nothing.
#   [ROUNDS=3] bench/one-file-per-run.sh [COUNT]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
COUNT=${1:-12}
ROUNDS=${ROUNDS:-3}

source "$ROOT/scripts/setup.sh"
STAGE="$BUILD_DIR/stage"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A settings folder of its own, so the user's preferences change nothing.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$work/out" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
"$ROOT/bench/make_corpus.sh" "$work/corpus" "$COUNT"
files=("$work"/corpus/*.eps)
n=${#files[@]}

order=(ps2pdf gs start vector default figure)
run() { # NAME FILE
  case $1 in
    ps2pdf) ps2pdf -dEPSCrop "$2" "$work/out/ps2pdf.pdf" ;;
    gs) gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pdfwrite -o "$work/out/gs.pdf" "$2" ;;
    start) "$STAGE/pressling" --version ;;
    vector) "$STAGE/pressling" --convert -j 1 --page figure --vector -o "$work/out/" "$2" ;;
    default) "$STAGE/pressling" --convert -j 1 -o "$work/out/" "$2" ;;
    figure) "$STAGE/pressling" --convert -j 1 --page figure -o "$work/out/" "$2" ;;
  esac
}

# Wall time of one command on one file, in milliseconds, into the file's log.
time_one() { # NAME FILE INDEX
  local started ended
  started=$(date +%s%N)
  run "$1" "$2" >/dev/null 2>&1 || echo "bench: $1 failed on $2" >&2
  ended=$(date +%s%N)
  echo $(((ended - started) / 1000000)) >>"$work/times-$1-$3"
}

for ((round = 1; round <= ROUNDS; round++)); do
  for ((i = 0; i < n; i++)); do
    for name in "${order[@]}"; do
      time_one "$name" "${files[i]}" "$i"
    done
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A typical
for name in "${order[@]}"; do
  typical[$name]=$(for ((i = 0; i < n; i++)); do median <"$work/times-$name-$i"; done | median)
done

printf '\n%d files, each by its own run, median of %d rounds per file (%s processors, load %s)\n' \
  "$n" "$ROUNDS" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %10s %10s\n' "" "ms/file" "x ps2pdf"
row() {
  printf '%-44s %10.0f %10.2f\n' "$1" "${typical[$2]}" \
    "$(awk -v a="${typical[$2]}" -v b="${typical[ps2pdf]}" 'BEGIN { print a / b }')"
}
row "ps2pdf -dEPSCrop" ps2pdf
row "gs -dEPSCrop (pdfwrite)" gs
row "pressling --version (its own start)" start
row "pressling --convert --page figure --vector" vector
row "pressling --convert (paper + JPEG)" default
row "pressling --convert --page figure (JPEG)" figure
echo
awk -v v="${typical[vector]}" -v d="${typical[default]}" -v f="${typical[figure]}" \
  -v p="${typical[ps2pdf]}" 'BEGIN {
  printf "goal: one file per run, vector figure: %.2fx ps2pdf (<= 0.5x) %s\n", v / p, v / p <= 0.5 ? "met" : "MISSED"
  worst = d > f ? d : f
  printf "goal: one file per run, image pages: %.2fx ps2pdf (<= 1.5x) %s\n", worst / p, worst / p <= 1.5 ? "met" : "MISSED"
}'
