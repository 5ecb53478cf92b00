#!/bin/sh
# Turns current.eps in the working folder into one page: a JPEG or PNG image,
# or a one-page PDF that keeps the figure's vector graphics, text and colours.
#
# Pressling starts this script with no arguments in its staging folder and
# takes the removal of current.eps as the sign that the script is done, so
# current.eps is removed last, whatever happens. On success exactly one of
# current.jpg, current.png or current.pdf is left; when no page can be made,
# none is, and the exit status is not 0. The last line of the error output is
# then always "eps2jpg: " and a reason a user can read.
#
# Pages: "paper" draws the figure whole, unrotated and undistorted, at its
# natural size (scaled down only when it does not fit), centred on a page of
# the printer's paper size, so stretching the image over the printer's page
# keeps its proportions. "figure" makes the page the figure's own box, with
# no margin. Only the first page is kept.
#
# Settings from the environment (an unusable value means the default):
#   EPS2JPG_FORMAT       jpeg (current.jpg, edges smoothed), png (current.png,
#                        lossless, crisp edges) or pdf (current.pdf, vector);
#                        default jpeg
#   EPS2JPG_PAGE         paper or figure; default paper
#   EPS2JPG_PAGE_POINTS  the paper as "WIDTH HEIGHT" in points, each at
#                        least 1, decimals allowed; default A4, "595 842"
#   EPS2JPG_DPI          resolution of images, 72 to 1200; default 300
#   EPS2JPG_QUALITY      JPEG quality, 1 to 100; default 90
#   EPS2JPG_TIMEOUT      wall-clock limit in seconds for Ghostscript's runs
#                        together; default 120
#   EPS2JPG_MEMORY_KB    memory limit for Ghostscript in KiB; default 2 GiB

set -u
# Byte-wise text tools and a decimal point, whatever the user's locale.
LC_ALL=C
export LC_ALL

input=current.eps
work=
job=
output=

# A whole number from `1` within `2`..`3`, else `4`.
number_in() {
    case $1 in
    '' | *[!0-9]*) echo "$4" ;;
    *) if [ "${#1}" -le 9 ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; then echo "$1"; else echo "$4"; fi ;;
    esac
}

# Every program started costs a millisecond or more, and this script runs
# once per figure: the shell's own means are used where they will do.
started=
limit=$(number_in "${EPS2JPG_TIMEOUT:-}" 1 999999 120)
memory=$(number_in "${EPS2JPG_MEMORY_KB:-}" 1 999999999 2097152)
dpi=$(number_in "${EPS2JPG_DPI:-}" 72 1200 300)
quality=$(number_in "${EPS2JPG_QUALITY:-}" 1 100 90)
case ${EPS2JPG_FORMAT:-} in
png) format=png extension=png ;;
pdf) format=pdf extension=pdf ;;
*) format=jpeg extension=jpg ;;
esac
case ${EPS2JPG_PAGE:-} in
figure) page_mode=figure ;;
*) page_mode=paper ;;
esac

finish() {
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
    if [ "$1" -ne 0 ] && [ -n "$output" ]; then
        rm -f "$output"
    fi
    rm -f "$input"
    exit "$1"
}

fail() {
    printf 'eps2jpg: %s\n' "$*" >&2
    finish 1
}

# Ghostscript runs in the background so that a signal is handled at once,
# not when Ghostscript happens to end; it is stopped before anything is
# cleaned up, so nothing is left drawing into a folder that is gone.
# shellcheck disable=SC2317 # called by the traps below
stop() {
    trap '' HUP INT TERM
    if [ -n "$job" ]; then
        kill -TERM "$job" 2>/dev/null
        wait "$job"
    fi
    printf 'eps2jpg: stopped by a signal\n' >&2
    finish "$1"
}

trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM

# Whatever an earlier run left, of any format, goes first: only this run's
# page may stand here when it succeeds.
for stale in current.jpg current.png current.pdf; do
    if [ -e "$stale" ] || [ -L "$stale" ]; then
        rm -f "$stale"
    fi
done
output=current.$extension

# A folder of our own for Ghostscript's temporary files; one left by a run
# that was killed outright is stale, since only one conversion uses this
# folder at a time.
for stale in ./.eps2jpg.*; do
    if [ -e "$stale" ]; then
        rm -rf ./.eps2jpg.* 2>/dev/null
    fi
    break
done
work=$(mktemp -d "$PWD/.eps2jpg.XXXXXX") || fail "cannot create a temporary folder in $PWD"
work_name=${work##*/}

[ -f "$input" ] || fail "there is no $input in $PWD"
command -v gs >/dev/null 2>&1 || fail "Ghostscript (gs) is not installed"

# Whether $1 is a number of points of at least 1, decimals allowed.
is_points() {
    set -- "${1#+}"
    case $1 in
    '' | *[!0-9.]* | *.*.* | .*) return 1 ;;
    esac
    [ "${#1}" -le 12 ] && [ "${1%%.*}" -ge 1 ]
}

# The paper comes from Pressling, which owns the table of paper names.
set -f
# shellcheck disable=SC2086 # two numbers, split on purpose
set -- ${EPS2JPG_PAGE_POINTS:-}
set +f
paper_width=595 paper_height=842
if [ $# -eq 2 ] && is_points "$1" && is_points "$2"; then
    paper_width=${1#+} paper_height=${2#+}
fi

# An EPS with a DOS binary header carries its PostScript as one section of
# the file, beside a TIFF or WMF preview; Ghostscript gets only that section.
source=$input
# The first bytes, as numbers: the binary header's marker and its table.
# shellcheck disable=SC2046 # numbers, split on purpose
set -- $(od -An -tu1 -N12 "$input")
if [ "${1-}.${2-}.${3-}.${4-}" = 197.208.211.198 ]; then
    [ $# -eq 12 ] || fail "the binary header is damaged"
    offset=$(($5 + $6 * 256 + $7 * 65536 + $8 * 16777216))
    length=$(($9 + ${10} * 256 + ${11} * 65536 + ${12} * 16777216))
    [ "$length" -gt 0 ] || fail "the binary header names no PostScript"
    tail -c +$((offset + 1)) "$input" | head -c "$length" >"$work/input.eps"
    [ "$(wc -c <"$work/input.eps")" -eq "$length" ] || fail "the file is cut short"
    source=$work_name/input.eps
    # shellcheck disable=SC2046
    set -- $(od -An -tu1 -N3 "$source")
fi

# Anything that does not begin as PostScript would be interpreted as such and
# might well yield a blank page; refuse it instead. A leading Ctrl-D (left by
# some printer drivers) is allowed. ("%" is 37, "!" 33.)
case ${1-}.${2-}.${3-} in
37.33.* | 4.37.33) ;;
*) fail "not a PostScript file" ;;
esac

# Each program between this script and Ghostscript dies with the one that
# started it, so a script killed outright leaves nothing drawing.
die_with_parent=
if command -v setpriv >/dev/null 2>&1; then
    die_with_parent="setpriv --pdeathsig KILL"
fi

# Runs Ghostscript on what is left of the time limit, with the arguments
# given, its messages in the file `1`; sets `status`. It gets a private
# temporary folder and home, so nothing outside this folder is written, and
# the memory limit; --foreground keeps it in Pressling's process group, so
# stopping the group stops Ghostscript too.
ghostscript() {
    log=$1
    shift
    if [ -z "$started" ]; then
        started=$(date +%s)
        remaining=$limit
    else
        remaining=$((limit - ($(date +%s) - started)))
    fi
    if [ "$remaining" -lt 1 ]; then
        status=124
        return
    fi
    (
        # Not in POSIX, but in every sh Debian ships (dash, bash, busybox).
        # shellcheck disable=SC3045
        ulimit -v "$memory" 2>/dev/null
        export TMPDIR="$work" TEMP="$work" HOME="$work" XDG_CACHE_HOME="$work" \
            XDG_CONFIG_HOME="$work"
        # shellcheck disable=SC2086 # a command and its options, split on purpose
        exec $die_with_parent timeout --foreground -k 5 "$remaining" \
            $die_with_parent gs -dSAFER -dBATCH -dNOPAUSE -dQUIET "$@"
    ) </dev/null >"$log" 2>&1 &
    job=$!
    wait "$job"
    status=$?
    job=
}

# Says in one line why Ghostscript made nothing, from its status and log.
ghostscript_failed() {
    case $status in
    124) fail "time limit of $limit s reached" ;;
    137) [ $(($(date +%s) - started)) -ge "$limit" ] && fail "time limit of $limit s reached" ;;
    esac
    if grep -q -i -e VMerror -e 'failed to map segment' -e 'cannot allocate' -e 'out of memory' "$1"; then
        fail "memory limit reached"
    fi
    error=$(sed -n 's/^Error: \(\/[^ ]*\) in \(.*\)$/\1 in \2/p' "$1" | head -n 1 | cut -c 1-120)
    [ -n "$error" ] && fail "Ghostscript error $error"
    line=$(grep -v '^[[:space:]]*$' "$1" | head -n 1 | cut -c 1-120)
    fail "Ghostscript failed (exit status $status)${line:+: $line}"
}

# The figure's box: the high-resolution box when there is one, else the
# ordinary one, either in the header or, when the header says "(atend)", in
# the trailer. Old Mac (CR) and DOS (CR LF) line ends are line ends too.
bbox=$(awk -v RS='\r\n|\r|\n' '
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
header && NR > 1 && !/^%/ && !/^[ \t]*$/ { header = 0 }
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
}' "$source")

# Without a usable box, the ink is measured. The figure is drawn shifted into
# the middle of a vast page, so ink left of or below the origin is measured
# too, not clipped away.
if [ -z "$bbox" ]; then
    margin=20000
    ghostscript "$work/bbox.log" -sDEVICE=bbox \
        -dDEVICEWIDTHPOINTS=$((2 * margin)) -dDEVICEHEIGHTPOINTS=$((2 * margin)) -dFIXEDMEDIA \
        -dFirstPage=1 -dLastPage=1 \
        -c "<< /BeginPage { pop $margin $margin translate } bind >> setpagedevice" \
        -f "$source" -c showpage
    [ "$status" -eq 0 ] || ghostscript_failed "$work/bbox.log"
    bbox=$(awk -v s="$margin" '/^%%HiResBoundingBox:/ {
        if ($4 > $2 && $5 > $3) printf "%.4f %.4f %.4f %.4f\n", $2 - s, $3 - s, $4 - s, $5 - s
        exit
    }' "$work/bbox.log")
    [ -n "$bbox" ] || fail "draws nothing"
fi

# The page and the placement applied at the start of every page, so a figure
# that sets up its own page device is still placed.
# shellcheck disable=SC2086 # four numbers, split on purpose
set -- $bbox
placement=$(awk -v mode="$page_mode" -v W="$paper_width" -v H="$paper_height" -v dpi="$dpi" \
    -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" '
function up(x,    n) { n = int(x); return n < x - 1e-6 ? n + 1 : n }
BEGIN {
    w = x1 - x0; h = y1 - y0
    if (mode == "figure") {
        # The image is whole pixels, at least the box; the PDF page is the box.
        printf "%.4f %.4f %d %d ", w, h, up(w * dpi / 72), up(h * dpi / 72)
        printf "%.6f %.6f translate\n", -x0, -y0
    } else {
        s = 1
        if (W / w < s) s = W / w
        if (H / h < s) s = H / h
        printf "%s %s 0 0 ", W, H
        printf "%.6f %.6f translate %.9f %.9f scale\n", (W - w * s) / 2 - x0 * s, (H - h * s) / 2 - y0 * s, s, s
    }
}')
# shellcheck disable=SC2086 # numbers, split on purpose
set -- $placement
page_width=$1 page_height=$2 pixels_wide=$3 pixels_high=$4
shift 4
transform=$*

if [ "$pixels_wide" -gt 0 ]; then
    page_size="-g${pixels_wide}x$pixels_high"
else
    page_size="-dDEVICEWIDTHPOINTS=$page_width -dDEVICEHEIGHTPOINTS=$page_height"
fi
case $format in
jpeg) device="-sDEVICE=jpeg -r$dpi -dJPEGQ=$quality -dTextAlphaBits=4 -dGraphicsAlphaBits=4" setup= ;;
png)
    # No anti-aliasing: every pixel takes one of the figure's own colours,
    # with no blended edges, so line art stays crisp and a figure of few
    # colours stays a picture of few colours (a fraction of the size once
    # the printer stores it with a palette). Blending edges would also take
    # Ghostscript ten times as long on a large page of lines.
    device="-sDEVICE=png16m -r$dpi" setup=
    ;;
pdf)
    # Vector graphics, text and colours as the figure has them, every font
    # embedded (the standard 14 too, so the page looks the same everywhere),
    # images kept without loss, and the page never turned.
    page_size="-dDEVICEWIDTHPOINTS=$page_width -dDEVICEHEIGHTPOINTS=$page_height"
    device="-sDEVICE=pdfwrite -dAutoRotatePages=/None -sColorConversionStrategy=LeaveColorUnchanged
        -dEmbedAllFonts=true -dSubsetFonts=true -dAutoFilterColorImages=false
        -dAutoFilterGrayImages=false -dColorImageFilter=/FlateEncode -dGrayImageFilter=/FlateEncode"
    setup="<< /NeverEmbed [ ] >> setdistillerparams"
    ;;
esac

# The trailing showpage ends a figure that has none of its own; only page 1
# is written anyway.
# shellcheck disable=SC2086 # option lists, split on purpose
ghostscript "$work/gs.log" $device $page_size -dFIXEDMEDIA \
    -dFirstPage=1 -dLastPage=1 -sOutputFile="$work_name/page.$extension" \
    -c "$setup << /BeginPage { pop $transform } bind >> setpagedevice" \
    -f "$source" -c showpage
[ "$status" -eq 0 ] || ghostscript_failed "$work/gs.log"
[ -s "$work/page.$extension" ] || fail "Ghostscript made no page"
mv -f "$work/page.$extension" "$output" || fail "cannot write $output in $PWD"
finish 0
