#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Ghostscript worker against Ghostscript started per file: on a generated
# corpus, one file after another (-j1), `ps2pdf -dEPSCrop` file by file (what
# users run instead), `gs` per file with the script's arguments, and the
# worker through its client with the same arguments, for vector pages of the
# figure (pdfwrite) and for the default image pages (JPEG on the paper). The
# three take turns for ROUNDS rounds and the fastest of each counts; wall
# clock and processor time (the worker's own and its jobs' included) are
# printed with their ratio to ps2pdf's. Each file's arguments (its box and
# placement, which the program works out) are made before the clock starts.
# Prints figures, asserts nothing.
#   [ROUNDS=3] bench/gsworker.sh [COUNT]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
COUNT=${1:-36}
ROUNDS=${ROUNDS:-3}

source "$ROOT/scripts/setup.sh"
STAGE="$BUILD_DIR/stage"
work=$(mktemp -d)
worker=
cleanup() {
  if [ -n "$worker" ]; then
    kill "$worker" 2>/dev/null || true
    wait "$worker" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/out" "$work/private"
chmod 700 "$work/private"
"$ROOT/bench/make_corpus.sh" "$work/corpus" "$COUNT"
files=("$work"/corpus/*.eps)
n=${#files[@]}

# The worker, owned by this script: it ends when the pipe on its standard
# input closes, that is when this script does.
mkfifo "$work/private/owner"
TMPDIR="$work/private" "$STAGE/pressling-gs-worker" --socket "$work/private/gs.sock" \
  <"$work/private/owner" >"$work/private/ready" 2>"$work/private/worker.log" &
worker=$!
exec 7>"$work/private/owner"
for _ in $(seq 300); do
  [ -s "$work/private/ready" ] && break
  sleep 0.1
done
[ -s "$work/private/ready" ] || { cat "$work/private/worker.log" >&2; exit 1; }

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
ticks=$(getconf CLK_TCK)
# The worker's processor time so far, its reaped jobs' included, in seconds.
worker_cpu() { awk -v t="$ticks" '{ printf "%.6f", ($14 + $15 + $16 + $17) / t }' "/proc/$worker/stat"; }

# The script's arguments for one file, as it makes them: sets `arguments`
# (the output goes to $work/out/page.EXT).
arguments_for() {
  local kind=$1 file=$2 box placement
  box=$(awk '/^%%BoundingBox:/ { print $2, $3, $4, $5; exit }' "$file")
  # shellcheck disable=SC2086 # four numbers
  set -- $box
  local common=(-dSAFER -dBATCH -dNOPAUSE -dQUIET)
  if [ "$kind" = vector ]; then
    placement=$(awk -v x0="$1" -v y0="$2" 'BEGIN { printf "%.6f %.6f translate", -x0, -y0 }')
    arguments=("${common[@]}" -sDEVICE=pdfwrite -dAutoRotatePages=/None
      -sColorConversionStrategy=LeaveColorUnchanged -dEmbedAllFonts=true -dSubsetFonts=true
      -dAutoFilterColorImages=false -dAutoFilterGrayImages=false -dColorImageFilter=/FlateEncode
      -dGrayImageFilter=/FlateEncode "-dDEVICEWIDTHPOINTS=$(($3 - $1))"
      "-dDEVICEHEIGHTPOINTS=$(($4 - $2))" -dFIXEDMEDIA -dFirstPage=1 -dLastPage=1
      "-sOutputFile=$work/out/page.pdf"
      -c "<< /NeverEmbed [ ] >> setdistillerparams << /BeginPage { pop $placement } bind >> setpagedevice"
      -f "$file" -c showpage)
  else
    # Centred on A4, scaled down only when it does not fit.
    placement=$(awk -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" 'BEGIN {
      W = 595; H = 842; w = x1 - x0; h = y1 - y0; s = 1
      if (W / w < s) s = W / w
      if (H / h < s) s = H / h
      printf "%.6f %.6f translate %.9f %.9f scale", (W - w * s) / 2 - x0 * s, (H - h * s) / 2 - y0 * s, s, s
    }')
    arguments=("${common[@]}" -sDEVICE=jpeg -r300 -dJPEGQ=90 -dTextAlphaBits=4
      -dGraphicsAlphaBits=4 -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842 -dFIXEDMEDIA
      -dFirstPage=1 -dLastPage=1 "-sOutputFile=$work/out/page.jpg"
      -c "<< /BeginPage { pop $placement } bind >> setpagedevice" -f "$file" -c showpage)
  fi
}

# One file of arguments, one a line, per kind and corpus file.
mkdir -p "$work/arguments"
for kind in vector image; do
  for ((i = 0; i < n; i++)); do
    arguments_for "$kind" "${files[i]}"
    printf '%s\n' "${arguments[@]}" >"$work/arguments/$kind-$i"
  done
done

run_ps2pdf() {
  local f
  for f in "${files[@]}"; do
    ps2pdf -dEPSCrop "$f" "$work/out/ps2pdf.pdf"
  done
}
run_gs() {
  local i arguments
  for ((i = 0; i < n; i++)); do
    mapfile -t arguments <"$work/arguments/$1-$i"
    gs "${arguments[@]}"
  done
}
run_worker() {
  local i arguments
  for ((i = 0; i < n; i++)); do
    mapfile -t arguments <"$work/arguments/$1-$i"
    "$STAGE/pressling-gs-client" --socket "$work/private/gs.sock" "${arguments[@]}"
  done
}

# Runs the command given; sets `real` and `cpu` (seconds), the worker's
# processor time included.
measure() {
  local TIMEFORMAT='%R %U %S' times user system before after
  before=$(worker_cpu)
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  after=$(worker_cpu)
  read -r real user system <<<"$times"
  cpu=$(calc "$user + $system + $after - $before")
}

declare -A best_real best_cpu
keep_best() {
  local key=$1
  if [ -z "${best_real[$key]:-}" ] || (($(awk "BEGIN { print ($real < ${best_real[$key]}) }"))); then
    best_real[$key]=$real
  fi
  if [ -z "${best_cpu[$key]:-}" ] || (($(awk "BEGIN { print ($cpu < ${best_cpu[$key]}) }"))); then
    best_cpu[$key]=$cpu
  fi
}

for ((round = 1; round <= ROUNDS; round++)); do
  measure run_ps2pdf && keep_best ps2pdf
  for kind in vector image; do
    measure run_gs "$kind" && keep_best "gs $kind"
    measure run_worker "$kind" && keep_best "worker $kind"
  done
done

printf '\n%d files, one after another, fastest of %d rounds (%s processors, load %s)\n' "$n" \
  "$ROUNDS" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %9s %9s %9s %9s %9s\n' "" seconds "x ps2pdf" "cpu s" "cpu x" "ms/file"
row() {
  printf '%-34s %9.2f %9.2f %9.2f %9.2f %9.1f\n' "$1" "${best_real[$2]}" \
    "$(calc "${best_real[$2]} / ${best_real[ps2pdf]}")" "${best_cpu[$2]}" \
    "$(calc "${best_cpu[$2]} / ${best_cpu[ps2pdf]}")" "$(calc "1000 * ${best_cpu[$2]} / $n")"
}
row "ps2pdf -dEPSCrop" ps2pdf
row "vector figure: gs per file" "gs vector"
row "vector figure: worker" "worker vector"
row "JPEG on paper: gs per file" "gs image"
row "JPEG on paper: worker" "worker image"
echo
awk -v t="$(calc "${best_real[worker vector]} / ${best_real[ps2pdf]}")" \
  -v c="$(calc "${best_cpu[worker vector]} / ${best_cpu[ps2pdf]}")" 'BEGIN {
  printf "vector figure pages via the worker: time %.2fx, cpu %.2fx of ps2pdf -dEPSCrop (goal <= 0.6x) %s\n",
    t, c, (t <= 0.6 && c <= 0.6) ? "met" : "MISSED" }'
awk -v w="${best_cpu[worker image]}" -v g="${best_cpu[gs image]}" 'BEGIN {
  printf "JPEG pages via the worker: cpu %.2fx of gs per file\n", w / g }'
