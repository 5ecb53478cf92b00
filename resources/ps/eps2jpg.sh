#!/bin/sh
# Turns current.eps in the working folder into the page image current.jpg.
#
# Pressling starts this script with no arguments in its staging folder and
# takes the removal of current.eps as the sign that the script is done, so
# current.eps is removed last, whatever happens. When no image can be made,
# no current.jpg is left behind and the exit status is not 0; the reason goes
# to the error output, whose last line Pressling shows.
#
# The figure is drawn whole, unrotated and undistorted, at its natural size
# (scaled down only when it does not fit), centred on a page of the PDF
# printer's paper size, so stretching the image over the printer's page keeps
# its proportions. Only the first page is kept.
#
# Settings from the environment:
#   EPS2JPG_TIMEOUT    wall-clock limit in seconds (default 120)
#   EPS2JPG_MEMORY_KB  memory limit for Ghostscript in KiB (default 2 GiB)
#   EPS2JPG_DPI        resolution (default 300)
#   EPS2JPG_QUALITY    JPEG quality (default 90)

set -u

input=current.eps
output=current.jpg
work=

number_or() {
    case $1 in
    '' | *[!0-9]* | 0) echo "$2" ;;
    *) echo "$1" ;;
    esac
}

limit=$(number_or "${EPS2JPG_TIMEOUT:-}" 120)
memory=$(number_or "${EPS2JPG_MEMORY_KB:-}" 2097152)
dpi=$(number_or "${EPS2JPG_DPI:-}" 300)
quality=$(number_or "${EPS2JPG_QUALITY:-}" 90)
started=$(date +%s)

finish() {
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
    if [ "$1" -ne 0 ]; then
        rm -f "$output"
    fi
    rm -f "$input"
    exit "$1"
}

fail() {
    printf 'eps2jpg: %s\n' "$*" >&2
    finish 1
}

trap 'fail "stopped by a signal"' HUP INT TERM

# A folder of our own for Ghostscript's temporary files; one left by a run
# that was killed outright is stale, since only one conversion uses this
# folder at a time.
rm -rf ./.eps2jpg.* 2>/dev/null
work=$(mktemp -d "$PWD/.eps2jpg.XXXXXX") || fail "cannot create a temporary folder in $PWD"
work_name=${work##*/}

[ -f "$input" ] || fail "there is no $input in $PWD"
command -v gs >/dev/null 2>&1 || fail "Ghostscript (gs) is not installed"

# An EPS with a DOS binary header carries its PostScript as one section of
# the file, beside a TIFF or WMF preview; Ghostscript gets only that section.
source=$input
magic=$(od -An -tx1 -N4 "$input" | tr -d ' \n')
if [ "$magic" = c5d0d3c6 ]; then
    # shellcheck disable=SC2046
    set -- $(od -An -tu1 -j4 -N8 "$input")
    [ $# -eq 8 ] || fail "$input has a damaged binary header"
    offset=$(($1 + $2 * 256 + $3 * 65536 + $4 * 16777216))
    length=$(($5 + $6 * 256 + $7 * 65536 + $8 * 16777216))
    [ "$length" -gt 0 ] || fail "$input has no PostScript section"
    tail -c +$((offset + 1)) "$input" | head -c "$length" >"$work/input.eps"
    [ "$(wc -c <"$work/input.eps")" -eq "$length" ] || fail "$input is cut short"
    source=$work_name/input.eps
fi

# Anything that does not begin as PostScript would be interpreted as such and
# might well yield a blank page; refuse it instead. A leading Ctrl-D (left by
# some printer drivers) is allowed.
start=$(head -c 3 "$source" | od -An -c | tr -d ' \n')
case $start in
%!* | '004%!') ;;
*) fail "$input is not a PostScript file" ;;
esac

paper_name() {
    registry="${XDG_CONFIG_HOME:-${HOME:-}/.config}/quillmark-registry/Software/Quillmark PDF Writer.ini"
    if [ -f "$registry" ]; then
        name=$(sed -n 's/^[[:space:]]*PaperSize[[:space:]]*=//p' "$registry" | tail -n 1 |
            tr -d '"\r' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
        if [ -n "$name" ]; then
            echo "$name"
            return
        fi
    fi
    # The system's default paper, as libpaper finds it.
    if command -v paperconf >/dev/null 2>&1; then
        name=$(paperconf 2>/dev/null)
    elif [ -n "${PAPERSIZE:-}" ]; then
        name=$PAPERSIZE
    else
        name=
        for file in "${PAPERCONF:-}" /etc/papersize; do
            if [ -n "$file" ] && [ -f "$file" ]; then
                name=$(sed -n '/^[[:space:]]*#/d; /[^[:space:]]/{s/^[[:space:]]*//; s/[[:space:]].*$//; p; q;}' "$file")
                [ -n "$name" ] && break
            fi
        done
    fi
    echo "${name:-a4}"
}

# Width and height in points of a named paper.
paper_points() {
    case $(echo "$1" | tr '[:upper:]' '[:lower:]') in
    a0) echo 2384 3370 ;;
    a1) echo 1684 2384 ;;
    a2) echo 1191 1684 ;;
    a3) echo 842 1191 ;;
    a4) echo 595 842 ;;
    a5) echo 420 595 ;;
    a6) echo 297 420 ;;
    b4) echo 709 1001 ;;
    b5) echo 499 709 ;;
    letter) echo 612 792 ;;
    legal) echo 612 1008 ;;
    executive) echo 522 756 ;;
    tabloid | 11x17) echo 792 1224 ;;
    ledger) echo 1224 792 ;;
    statement | halfletter) echo 396 612 ;;
    note) echo 540 720 ;;
    folio) echo 612 936 ;;
    quarto) echo 610 780 ;;
    10x14) echo 720 1008 ;;
    c5) echo 459 649 ;;
    dl) echo 312 624 ;;
    comm10) echo 297 684 ;;
    *) return 1 ;;
    esac
}

paper=$(paper_name)
if ! size=$(paper_points "$paper"); then
    printf 'eps2jpg: unknown paper size "%s", using A4\n' "$paper" >&2
    size=$(paper_points a4)
fi
# shellcheck disable=SC2086 # two numbers, split on purpose
set -- $size
page_width=$1
page_height=$2

# The figure's box: the high-resolution box when there is one, else the
# ordinary one, either in the header or, when the header says "(atend)", in
# the trailer. Mac line ends are read as line ends too.
bbox=$(tr '\r' '\n' <"$source" | awk '
function numeric(x) { return x ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
function box(v,    f, n) {
    sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v)
    n = split(v, f, /[ \t]+/)
    if (n != 4 || !numeric(f[1]) || !numeric(f[2]) || !numeric(f[3]) || !numeric(f[4])) return ""
    if (f[3] - f[1] <= 0 || f[4] - f[2] <= 0) return ""
    return f[1] " " f[2] " " f[3] " " f[4]
}
NR == 1 { header = 1 }
header && /^%%EndComments/ { header = 0; next }
header && NR > 1 && !/^%/ { header = 0 }
/^%%Trailer/ { trailer = 1 }
/^%%HiResBoundingBox:/ {
    v = substr($0, 20)
    if (header) { if (v ~ /atend/) hiAtEnd = 1; else if (hiHead == "") hiHead = box(v) }
    else if (trailer && hiAtEnd) { b = box(v); if (b != "") hiTail = b }
}
/^%%BoundingBox:/ {
    v = substr($0, 15)
    if (header) { if (v ~ /atend/) bbAtEnd = 1; else if (bbHead == "") bbHead = box(v) }
    else if (trailer && bbAtEnd) { b = box(v); if (b != "") bbTail = b }
}
END {
    if (hiHead != "") print hiHead
    else if (hiTail != "") print hiTail
    else if (bbHead != "") print bbHead
    else if (bbTail != "") print bbTail
}')

# Without a box the whole page is drawn as it stands.
transform=
if [ -n "$bbox" ]; then
    # shellcheck disable=SC2086 # four numbers, split on purpose
    set -- $bbox
    transform=$(awk -v W="$page_width" -v H="$page_height" -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" 'BEGIN {
        w = x1 - x0; h = y1 - y0; s = 1
        if (W / w < s) s = W / w
        if (H / h < s) s = H / h
        printf "%.6f %.6f translate %.9f %.9f scale", (W - w * s) / 2 - x0 * s, (H - h * s) / 2 - y0 * s, s, s
    }')
fi

remaining=$((limit - ($(date +%s) - started)))
[ "$remaining" -ge 1 ] || remaining=1

# The placement is applied at the start of every page, so a figure that sets
# up its own page device is still placed; the trailing showpage ends a figure
# that has none of its own, and only page 1 is written anyway. Ghostscript
# runs with a private temporary folder and home, so nothing outside this
# folder is written, under a memory and a time limit; --foreground keeps it in
# Pressling's process group, so stopping the script stops Ghostscript too.
(
    # Not in POSIX, but in every sh Debian ships (dash, bash, busybox).
    # shellcheck disable=SC3045
    ulimit -v "$memory" 2>/dev/null
    exec env TMPDIR="$work" TEMP="$work" HOME="$work" XDG_CACHE_HOME="$work" \
        XDG_CONFIG_HOME="$work" \
        timeout --foreground -k 5 "$remaining" \
        gs -dSAFER -dBATCH -dNOPAUSE -dQUIET -sDEVICE=jpeg -r"$dpi" -dJPEGQ="$quality" \
        -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
        -dDEVICEWIDTHPOINTS="$page_width" -dDEVICEHEIGHTPOINTS="$page_height" -dFIXEDMEDIA \
        -dFirstPage=1 -dLastPage=1 -sOutputFile="$work_name/page.jpg" \
        -c "<< /BeginPage { pop $transform } bind >> setpagedevice" \
        -f "$source" -c showpage
) </dev/null >"$work/gs.log" 2>&1
status=$?

if [ "$status" -ne 0 ]; then
    case $status in
    124 | 137) fail "Ghostscript did not finish within $limit seconds" ;;
    esac
    reason=$(grep -v '^[[:space:]]*$' "$work/gs.log" | head -n 1)
    fail "Ghostscript failed (exit status $status)${reason:+: $reason}"
fi
[ -s "$work/page.jpg" ] || fail "$input draws no page"
mv -f "$work/page.jpg" "$output" || fail "cannot write $output in $PWD"
finish 0
