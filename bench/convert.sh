#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Conversion benchmark: times `pressling --convert` on a generated corpus
# against Ghostscript alone with the rasterising script's own settings (the
# floor the pipeline cannot beat) and against what users run instead
# (ps2pdf -dEPSCrop, epstopdf), then how files per second grow with the
# number of workers. Prints tables; asserts nothing.
#   [ROUNDS=3] [ONLY=worker] bench/convert.sh [COUNT]
# ONLY=worker runs only the first table: the warm Ghostscript worker against
# gs per file and ps2pdf.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
COUNT=${1:-36}

source "$ROOT/scripts/setup.sh"
need=()
command -v epstopdf >/dev/null || need+=(texlive-font-utils)
command -v ps2pdf >/dev/null || need+=(ghostscript)
if ((${#need[@]})); then
  echo "bench: installing ${need[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

STAGE="$BUILD_DIR/stage"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$work/pdf" "$work/jpg" "$work/ps2pdf" "$work/epstopdf" "$work/stage"
"$ROOT/bench/make_corpus.sh" "$work/corpus" "$COUNT"
files=("$work"/corpus/*.eps)
n=${#files[@]}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
elapsed() { calc "$2 - $1"; }
rate() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

# The warm Ghostscript worker: `pressling --convert` with it (the default)
# and with PRESSLING_GS_WORKER=off (the script starts gs per file), against
# ps2pdf -dEPSCrop file after file, for vector figure pages and for the
# default image pages (JPEG on the paper), with -j 1 and the default jobs.
# The three take turns for ROUNDS rounds and the fastest of each counts;
# processor time is the programs' own and their children's. Then the goals:
# vector figure pages with -j 1 at most 0.6x ps2pdf's time and at most its
# median size once ps2pdf embeds every font too (as Pressling does); image
# pages with -j 1 at least a tenth faster through the worker than with gs
# per file; Pressling's own processor time under 10 ms an entry.
worker_bench() {
  local TIMEFORMAT='%R %U %S'
  local -A best_real=() best_cpu=() best_own=()
  local times real user system cpu key round own
  run_timed() {
    key=$1
    shift
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    read -r real user system <<<"$times"
    cpu=$(calc "$user + $system")
    if [ -z "${best_real[$key]:-}" ] || (($(awk "BEGIN { print ($real < ${best_real[$key]}) }"))); then
      best_real[$key]=$real
    fi
    if [ -z "${best_cpu[$key]:-}" ] || (($(awk "BEGIN { print ($cpu < ${best_cpu[$key]}) }"))); then
      best_cpu[$key]=$cpu
    fi
    if [ -s "$work/own" ]; then
      read -r own _ <"$work/own"
      own=$(calc "$own / $n")
      if [ -z "${best_own[$key]:-}" ] || (($(awk "BEGIN { print ($own < ${best_own[$key]}) }"))); then
        best_own[$key]=$own
      fi
      rm -f "$work/own"
    fi
  }
  ps2pdf_each() {
    local f
    for f in "${files[@]}"; do
      ps2pdf -dEPSCrop "$f" "$work/ps2pdf/$(basename "$f" .eps).pdf" || true
    done
  }
  convert_with() { # WORKER(on|off) OUT OPTIONS...
    local switch=$1 out=$2
    shift 2
    rm -rf "$out" && mkdir -p "$out"
    if [ "$switch" = off ]; then
      PRESSLING_GS_WORKER=off PRESSLING_RESOURCE_REPORT="$work/own" \
        "$STAGE/pressling" --convert --output "$out" "$@" "$work/corpus"
    else
      PRESSLING_RESOURCE_REPORT="$work/own" \
        "$STAGE/pressling" --convert --output "$out" "$@" "$work/corpus"
    fi
  }
  local modes=("vector figure|--page figure --vector" "paper+JPEG (default)|")
  local jobs_list=("-j 1|--jobs 1" "default jobs|")
  local entry name options jobs jname jopts w
  for ((round = 1; round <= ROUNDS; round++)); do
    run_timed ps2pdf ps2pdf_each
    for entry in "${modes[@]}"; do
      name=${entry%%|*} options=${entry#*|}
      for jobs in "${jobs_list[@]}"; do
        jname=${jobs%%|*} jopts=${jobs#*|}
        for w in off on; do
          # shellcheck disable=SC2086 # the options split on purpose
          run_timed "$name|$jname|$w" convert_with "$w" \
            "$work/worker-$w-${name%% *}-${jname// /}" $options $jopts
        done
      done
    done
  done
  printf '\n%-48s %8s %9s %8s %9s %9s %8s\n' "warm Ghostscript ($n files, fastest of $ROUNDS)" \
    seconds "x ps2pdf" "cpu s" "cpu x" "x gs/file" "own ms"
  printf '%-48s %8.2f %9.2f %8.2f %9.2f %9s %8s\n' "ps2pdf -dEPSCrop" "${best_real[ps2pdf]}" 1 \
    "${best_cpu[ps2pdf]}" 1 "" ""
  for entry in "${modes[@]}"; do
    name=${entry%%|*}
    for jobs in "${jobs_list[@]}"; do
      jname=${jobs%%|*}
      for w in off on; do
        key="$name|$jname|$w"
        local label ratio=""
        if [ "$w" = off ]; then label="$name, $jname, gs per file"; else label="$name, $jname, worker"; fi
        [ "$w" = off ] || ratio=$(calc "${best_real[$key]} / ${best_real[$name|$jname|off]}")
        printf '%-48s %8.2f %9.2f %8.2f %9.2f %9s %8.1f\n' "$label" "${best_real[$key]}" \
          "$(calc "${best_real[$key]} / ${best_real[ps2pdf]}")" "${best_cpu[$key]}" \
          "$(calc "${best_cpu[$key]} / ${best_cpu[ps2pdf]}")" "$ratio" "${best_own[$key]:-0}"
      done
    done
  done

  # Sizes: each vector page over ps2pdf's for the same file, plain and with
  # every font embedded (the standard ones too, which plain ps2pdf leaves
  # out and Pressling embeds so the page looks the same everywhere).
  local f pdf ref median_plain median_embedded
  mkdir -p "$work/ps2pdf-embedded"
  for f in "${files[@]}"; do
    gs -q -P- -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dEPSCrop -dEmbedAllFonts=true \
      -sOutputFile="$work/ps2pdf-embedded/$(basename "$f" .eps).pdf" \
      -c "<< /NeverEmbed [ ] >> setdistillerparams" -f "$f" >/dev/null 2>&1 || true
  done
  median_of() { # REFERENCE-FOLDER
    for pdf in "$work/worker-on-vector--j1"/*.pdf; do
      ref="$1/$(basename "$pdf")"
      [ -s "$ref" ] && calc "$(stat -c %s "$pdf") / $(stat -c %s "$ref")" && echo
    done | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan";
      else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  }
  median_plain=$(median_of "$work/ps2pdf")
  median_embedded=$(median_of "$work/ps2pdf-embedded")
  printf '\nvector figure pages, median size over ps2pdf -dEPSCrop: %.2fx; over ps2pdf with every font embedded: %.2fx\n' \
    "$median_plain" "$median_embedded"
  local vector_time image_ratio own_worst
  vector_time=$(calc "${best_real[vector figure|-j 1|on]} / ${best_real[ps2pdf]}")
  image_ratio=$(calc "${best_real[paper+JPEG (default)|-j 1|on]} / ${best_real[paper+JPEG (default)|-j 1|off]}")
  own_worst=$(for key in "${!best_own[@]}"; do
    if [ "${key##*|}" = on ]; then echo "${best_own[$key]}"; fi
  done | sort -g | tail -n 1)
  awk -v t="$vector_time" -v s="$median_embedded" -v i="$image_ratio" -v o="${own_worst:-0}" 'BEGIN {
    printf "goal: vector figure pages, -j 1: %.2fx ps2pdf'"'"'s time (<= 0.6x) %s; median size %.2fx with fonts embedded (<= 1x) %s\n",
      t, t <= 0.6 ? "met" : "MISSED", s, s <= 1 ? "met" : "MISSED"
    printf "goal: paper+JPEG pages, -j 1: %.2fx the time of gs per file (<= 0.9x) %s\n", i, i <= 0.9 ? "met" : "MISSED"
    printf "goal: Pressling'"'"'s own processor time, worst mode: %.1f ms an entry (< 10) %s\n", o, o < 10 ? "met" : "MISSED"
  }'
}
ROUNDS=${ROUNDS:-3}
worker_bench
[ "${ONLY:-}" != worker ] || exit 0

# The script on its own gets what Pressling hands it for a default page with
# its default limits (a new printer key: A4 paper, a JPEG at 300 dpi), and
# the box each figure's header gives; the corpus's figures have a plain one.
floor_settings=(EPS2JPG_FORMAT=jpeg EPS2JPG_PAGE=paper EPS2JPG_PAGE_POINTS="595 842"
  EPS2JPG_DPI=300 EPS2JPG_QUALITY=90 EPS2JPG_TIMEOUT=120 EPS2JPG_MEMORY_KB=2097152)
box_of() { sed -n '/^%%EndComments/q; s/^%%BoundingBox: //p' "$1"; }

# Pressling end to end, with its own processor time and peak memory, and
# Ghostscript alone through the same script (the floor): one worker, so the
# comparison with the script run file after file is fair. The two take turns
# for ROUNDS rounds and the fastest of each counts: on a shared machine the
# noise between two runs is larger than the gap being measured, and it only
# ever adds time.
t_pressling=
t_floor=
round_ratios=()
for ((round = 1; round <= ROUNDS; round++)); do
  rm -rf "$work/pdf"
  mkdir -p "$work/pdf"
  t0=$(now)
  PRESSLING_RESOURCE_REPORT="$work/resources" \
    "$STAGE/pressling" --convert --jobs 1 --output "$work/pdf" "$work/corpus" >"$work/pressling.log" || true
  t=$(elapsed "$t0" "$(now)")
  read -r self_cpu_ms peak_kib <"$work/resources"
  [ -z "$t_pressling" ] || (($(awk "BEGIN { print ($t < $t_pressling) }"))) && t_pressling=$t

  t0=$(now)
  for f in "${files[@]}"; do
    cp "$f" "$work/stage/current.eps"
    box=$(box_of "$f")
    (cd "$work/stage" && export "${floor_settings[@]}" EPS2JPG_BOX="$box" &&
      sh "$STAGE/ps/eps2jpg.sh") || true
    [ -f "$work/stage/current.jpg" ] && mv "$work/stage/current.jpg" "$work/jpg/$(basename "$f" .eps).jpg"
  done
  f_t=$(elapsed "$t0" "$(now)")
  [ -z "$t_floor" ] || (($(awk "BEGIN { print ($f_t < $t_floor) }"))) && t_floor=$f_t
  round_ratios+=("$(calc "$t / $f_t")")
done

t0=$(now)
for f in "${files[@]}"; do
  ps2pdf -dEPSCrop "$f" "$work/ps2pdf/$(basename "$f" .eps).pdf" 2>/dev/null || true
done
t_ps2pdf=$(elapsed "$t0" "$(now)")

t0=$(now)
for f in "${files[@]}"; do
  epstopdf --outfile="$work/epstopdf/$(basename "$f" .eps).pdf" "$f" 2>/dev/null || true
done
t_epstopdf=$(elapsed "$t0" "$(now)")

# Each PDF against the JPEG it embeds.
worst=0
sum=0
pairs=0
for pdf in "$work"/pdf/*.pdf; do
  jpg="$work/jpg/$(basename "$pdf" .pdf).jpg"
  [ -f "$jpg" ] || continue
  r=$(calc "$(stat -c %s "$pdf") / $(stat -c %s "$jpg")")
  sum=$(calc "$sum + $r")
  pairs=$((pairs + 1))
  worst=$(calc "($r > $worst) ? $r : $worst")
done

converted=$(grep -c '^ok' "$work/pressling.log" || true)
printf '\n%-34s %10s %12s\n' "tool ($n files)" "seconds" "files/s"
printf '%-34s %10.2f %12s\n' "pressling --convert" "$t_pressling" "$(rate "$n" "$t_pressling")"
printf '%-34s %10.2f %12s\n' "ghostscript via eps2jpg.sh (floor)" "$t_floor" "$(rate "$n" "$t_floor")"
printf '%-34s %10.2f %12s\n' "ps2pdf -dEPSCrop" "$t_ps2pdf" "$(rate "$n" "$t_ps2pdf")"
printf '%-34s %10.2f %12s\n' "epstopdf" "$t_epstopdf" "$(rate "$n" "$t_epstopdf")"
echo
printf 'converted by pressling:              %d of %d\n' "$converted" "$n"
printf 'pressling time / ghostscript floor:  %.3f   (target <= 1.05; fastest of %d rounds, each: %s)\n' \
  "$(calc "$t_pressling / $t_floor")" "$ROUNDS" "${round_ratios[*]}"
printf 'pressling own cpu per entry:         %.1f ms (target < 20 ms)\n' "$(calc "$self_cpu_ms / $n")"
printf 'pressling peak memory:               %d KiB\n' "$peak_kib"
if ((pairs)); then
  printf 'pdf size / jpeg size:                mean %.4f, worst %.4f (target <= 1.02)\n' \
    "$(calc "$sum / $pairs")" "$worst"
fi

# Output modes: `pressling --convert` with each set of output options against
# ps2pdf -dEPSCrop, in time and in the size of each file's PDF over ps2pdf's
# for the same file. ps2pdf runs again here, beside the modes, so the shared
# machine's load weighs on both alike; processor time (the programs' own and
# their children's) is printed beside the wall clock, as it depends far less
# on that load. The two goals are when a mode is worth choosing over ps2pdf.
output_modes() {
  local modes=(
    "paper+JPEG (default)|"
    "figure+JPEG|--page figure"
    "figure+lossless|--page figure --lossless"
    "vector paper|--vector"
    "vector figure|--page figure --vector"
    "figure+lossless -j1|--page figure --lossless --jobs 1"
    "vector figure -j1|--page figure --vector --jobs 1"
  )
  # time, median size; ps2pdf runs on one processor, Pressling on all of them
  # unless told -j1
  local -A goals=(["figure+lossless"]="1.5 4" ["vector figure"]="1.2 1.2"
    ["figure+lossless -j1"]="1.5 4" ["vector figure -j1"]="1.2 1.2")
  local TIMEFORMAT='%R %U %S'
  local entry name options out ref times real user system cpu ratios median worst ok
  local ref_real ref_cpu time_goal size_goal verdicts=()
  # Runs the command given, sets `real` and `cpu` (user + system) in seconds.
  timed() {
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    read -r real user system <<<"$times"
    cpu=$(calc "$user + $system")
  }
  ps2pdf_all() {
    local f
    for f in "${files[@]}"; do
      ps2pdf -dEPSCrop "$f" "$work/ps2pdf/$(basename "$f" .eps).pdf" || true
    done
  }
  timed ps2pdf_all
  ref_real=$real ref_cpu=$cpu
  printf '\n%-22s %8s %8s %9s %8s %9s %9s %9s %6s\n' "output mode ($n files)" seconds files/s \
    "x ps2pdf" "cpu s" "cpu x" "size med" "size max" "made"
  printf '%-22s %8.2f %8s %9.2f %8.2f %9.2f %9.2f %9.2f %6s\n' "ps2pdf -dEPSCrop" "$real" \
    "$(rate "$n" "$real")" 1 "$cpu" 1 1 1 "$n"
  for entry in "${modes[@]}"; do
    name=${entry%%|*}
    options=${entry#*|}
    out="$work/mode-${name//[^a-zA-Z]/_}"
    mkdir -p "$out"
    # shellcheck disable=SC2086 # the options split on purpose
    timed "$STAGE/pressling" --convert --output "$out" $options "$work/corpus"
    ok=$(find "$out" -name '*.pdf' | wc -l)
    ratios=$(for pdf in "$out"/*.pdf; do
      ref="$work/ps2pdf/$(basename "$pdf")"
      [ -s "$ref" ] && calc "$(stat -c %s "$pdf") / $(stat -c %s "$ref")" && echo
    done | sort -g)
    median=$(awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
      else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }' <<<"$ratios")
    worst=$(tail -n 1 <<<"$ratios")
    printf '%-22s %8.2f %8s %9.2f %8.2f %9.2f %9.2f %9.2f %6s\n' "$name" "$real" "$(rate "$n" "$real")" \
      "$(calc "$real / $ref_real")" "$cpu" "$(calc "$cpu / $ref_cpu")" "$median" "${worst:-nan}" "$ok"
    if [ -n "${goals[$name]:-}" ]; then
      read -r time_goal size_goal <<<"${goals[$name]}"
      verdicts+=("$(awk -v name="$name" -v t="$(calc "$real / $ref_real")" -v c="$(calc "$cpu / $ref_cpu")" \
        -v s="$median" -v tg="$time_goal" -v sg="$size_goal" 'BEGIN {
          printf "%s: time %.2fx, cpu %.2fx (goal <= %sx) %s; median size %.2fx (goal <= %sx) %s",
            name, t, c, tg, t <= tg ? "met" : "MISSED", s, sg, s <= sg ? "met" : "MISSED" }')")
    fi
  done
  echo
  printf '%s\n' "${verdicts[@]}"
}
output_modes
# ---------------------------------------------------------------------------
# Workers: files per second with -j 1, -j 2 and the default (one per
# processor), on the corpus and on its files repeated to at least 100
# entries, with the program's own processor time per entry and its peak
# memory, from which each further worker's share follows.
jobs_bench() {
  local reps list=() label jobs t0 seconds cpu_ms peak_kib peak_one=0 seconds_one=1 entries
  reps=$(((100 + n - 1) / n))
  for ((r = 0; r < reps; r++)); do list+=("${files[@]}"); done
  printf '\nworkers (%s processors, load %s)\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-10s %-7s %8s %10s %10s %14s %12s\n' \
    "list" "jobs" "entries" "seconds" "files/s" "cpu/entry ms" "peak KiB"
  for label in corpus repeated; do
    if [ "$label" = corpus ]; then entries=$n; else entries=${#list[@]}; fi
    for jobs in 1 2 default; do
      local j=()
      [ "$jobs" = default ] || j=(-j "$jobs")
      rm -rf "$work/pdf-jobs" && mkdir -p "$work/pdf-jobs"
      t0=$(now)
      if [ "$label" = corpus ]; then
        PRESSLING_RESOURCE_REPORT="$work/resources-jobs" "$STAGE/pressling" --convert "${j[@]}" \
          -o "$work/pdf-jobs" -- "${files[@]}" >/dev/null || true
      else
        PRESSLING_RESOURCE_REPORT="$work/resources-jobs" "$STAGE/pressling" --convert "${j[@]}" \
          -o "$work/pdf-jobs" -- "${list[@]}" >/dev/null || true
      fi
      seconds=$(elapsed "$t0" "$(now)")
      read -r cpu_ms peak_kib <"$work/resources-jobs"
      if [ "$jobs" = 1 ]; then peak_one=$peak_kib seconds_one=$seconds; fi
      printf '%-10s %-7s %8d %10.2f %10s %14.1f %12d\n' "$label" "$jobs" "$entries" "$seconds" \
        "$(rate "$entries" "$seconds")" "$(calc "$cpu_ms / $entries")" "$peak_kib"
      if [ "$jobs" = 2 ]; then
        printf '%-10s %-7s -j 2 is %.2f times -j 1 (goal 1.8); the second worker adds %d KiB\n' \
          "" "" "$(calc "$seconds_one / $seconds")" "$((peak_kib - peak_one))"
      fi
    done
  done
}
jobs_bench
