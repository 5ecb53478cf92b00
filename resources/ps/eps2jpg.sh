#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Turns current.eps in the working folder into one page: a JPEG or PNG image,
# or a one-page PDF that keeps the figure's vector graphics, text and colours.
#
# Pressling starts this script with no arguments in its staging folder and
# takes the removal of current.eps as the sign that the script is done, so
# current.eps is removed last, whatever happens. On success exactly one of
# current.jpg, current.png, current.pam or current.pdf is left, with
# current.job beside it (the page's size in points, its title and creator,
# one "Name: value" a line); when no page can be made, none is, and the exit status is not 0. The last line of the error output is
# then always "eps2jpg: " and a reason a user can read.
#
# Pages: "paper" draws the figure whole, unrotated and undistorted, at its
# natural size (scaled down only when it does not fit), centred on a page of
# the printer's paper size, so stretching the image over the printer's page
# keeps its proportions. "figure" makes the page the figure's own box, with
# no margin. Only the first page is kept.
#
# An image page of a figure that paints in CMYK keeps CMYK, so its colours
# are the vector page's: the JPEG is a CMYK one, and the lossless page is
# current.pam (8-bit CMYK ink amounts) instead of current.png. A first pass
# that draws nothing finds out.
#
# Pressling hands every setting in the environment, owns their defaults and
# limits, and has read the file's header already:
#   EPS2JPG_FORMAT       jpeg (current.jpg, edges smoothed), png (current.png,
#                        or current.pam in CMYK, lossless, crisp edges) or
#                        pdf (current.pdf, vector)
#   EPS2JPG_PAGE         paper or figure
#   EPS2JPG_PAGE_POINTS  the paper as "WIDTH HEIGHT" in points, each at
#                        least 1, decimals allowed; when it is missing or
#                        unusable, A4 ("595 842"), never the system's paper
#   EPS2JPG_DPI          resolution of images in dots per inch
#   EPS2JPG_QUALITY      JPEG quality, 1 to 100
#   EPS2JPG_TIMEOUT      wall-clock limit in seconds for Ghostscript's runs
#                        together
#   EPS2JPG_MEMORY_KB    memory limit for Ghostscript in KiB
#   EPS2JPG_SOURCE       where the PostScript is in current.eps, "OFFSET
#                        LENGTH" in bytes (an EPS with a DOS binary header
#                        holds it beside a preview); empty: the whole file
#   EPS2JPG_BOX          the figure's box from its comments, "X0 Y0 X1 Y1" in
#                        points; empty: the ink is measured
#   EPS2JPG_REFUSED      why no page can be drawn from the file, when its
#                        header shows it; empty otherwise
#   PRESSLING_GS_WORKER  the socket of a warm Ghostscript (pressling-gs-worker)
#   PRESSLING_GS_CLIENT  and the program that hands it a job; when both are
#                        set, every Ghostscript run goes to that worker, with
#                        the same limits and the same results; empty: gs runs
# Any other setting that is missing or not of its kind ends the run with a
# reason that names it.

set -u
# Byte-wise text tools and a decimal point, whatever the user's locale.
LC_ALL=C
export LC_ALL

input=current.eps
# The script's own files in the staging folder are named $own.*: its
# Ghostscript logs, and the folder made for gs's temporary files.
own=.eps2jpg
work=
job=
watchdog=
starting=
signalled=
output=
job_note=current.job

# Ghostscript's time limit: `start_watchdog PID SECONDS` stops the job PID
# when the time is up and kills it 5 s later. Told to go, the watchdog takes
# its sleep along: a new sleep's number is in $! before any trap can run.
#
# The watchdog signals only the process it was started for: the job's start
# time, read while the job cannot have been reaped yet, is checked before
# every signal, so a number that another process took over is left alone.
# It also goes by itself once the job is gone: a TERM that reaches a shell
# just forked, before it has set its own traps, is lost (dash takes it with
# the parent's trap, then drops that trap), and the script tells its
# watchdog to go only after it has reaped the job.
# Linux only, like the clock below; elsewhere the watchdog trusts the number.
job_start() {
    start=
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    # The process's name may hold spaces and parentheses; the fields after
    # its closing one do not: the state, then at 20th place the start time.
    set -f
    # shellcheck disable=SC2086 # fields, split on purpose
    set -- ${stat##*') '}
    set +f
    [ "$1" = Z ] || start=${20}
}
start_watchdog() {
    job_start "$1"
    (
        set -- "$1" "$start" "$2"
        # Whether the job is still the process first seen, or /proc cannot tell.
        is_job() {
            [ -d /proc/self ] || return 0
            job_start "$1"
            [ -n "$start" ] && [ "$start" = "$2" ]
        }
        # The sleep is killed with KILL, as it may be a shell just forked.
        trap '[ "$!" = "$1" ] || { kill -KILL "$!"; wait "$!"; }; exit 0' TERM
        sleep "$3" &
        is_job "$@" || { kill -KILL "$!"; wait "$!"; exit 0; }
        wait "$!"
        is_job "$@" || exit 0
        kill -TERM "$1"
        sleep 5 &
        wait "$!"
        is_job "$@" || exit 0
        kill -KILL "$1"
    ) </dev/null >/dev/null 2>&1 &
    watchdog=$!
}

# shellcheck disable=SC2317 # also run by the EXIT trap
stop_watchdog() {
    if [ -n "$watchdog" ]; then
        kill -TERM "$watchdog" 2>/dev/null
        wait "$watchdog"
        watchdog=
    fi
}

# However the script ends, Ghostscript is stopped and waited for first, so
# nothing is left drawing into a folder that is going; then go, in one
# program, the script's own files, the page unless the run succeeded, and
# current.eps last.
# shellcheck disable=SC2317 # run by the EXIT trap
clean_up() {
    exit_status=$?
    # Nothing here may end the script before its clean-up is done: not a
    # signal, nor a write to an error output whose reader has gone.
    trap '' HUP INT TERM PIPE
    if [ -n "$job" ]; then
        # KILL, which no process can lose: a TERM that reaches the job's
        # shell just forked, before it runs Ghostscript, can be.
        kill -KILL "$job" 2>/dev/null
        # Quietly: the last line of the error output is the script's reason.
        wait "$job" 2>/dev/null
    fi
    stop_watchdog
    set +f
    if [ "$exit_status" -ne 0 ] && [ -n "$output" ]; then
        rm -rf "$own".* "$output" "$job_note" "$input"
    else
        rm -rf "$own".* "$input"
    fi
    exit "$exit_status"
}

# A signal that comes while Ghostscript is being started waits until its
# process is known, so that it is stopped too.
# shellcheck disable=SC2317 # run by the signal traps
stopped() {
    if [ -n "$starting" ]; then
        signalled=$1
        return
    fi
    # The error output's reader may be what stopped: a write to its closed
    # pipe must fail, not end the script before its clean-up.
    trap '' HUP INT TERM PIPE
    printf 'eps2jpg: stopped by a signal\n' >&2
    exit "$1"
}

fail() {
    trap '' PIPE
    printf 'eps2jpg: %s\n' "$*" >&2
    exit 1
}

trap clean_up EXIT
trap 'stopped 129' HUP
trap 'stopped 130' INT
trap 'stopped 143' TERM

# Whatever an earlier run left, of any format, goes first: only this run's
# page may stand here when it succeeds.
for stale in current.jpg current.png current.pam current.pdf "$job_note"; do
    if [ -e "$stale" ] || [ -L "$stale" ]; then
        rm -f "$stale"
    fi
done

# Every program started costs a millisecond or more, and this script runs
# once per figure: the shell's own means are used where they will do.

# Whether $1 is a whole number that the shell's arithmetic holds.
is_whole() {
    case $1 in
    '' | *[!0-9]*) return 1 ;;
    esac
    [ "${#1}" -le 12 ]
}

# Whether $1 is a number of points of at least 1, decimals allowed.
is_points() {
    set -- "${1#+}"
    case $1 in
    '' | *[!0-9.]* | *.*.* | .*) return 1 ;;
    esac
    [ "${#1}" -le 12 ] && [ "${1%%.*}" -ge 1 ]
}

limit=${EPS2JPG_TIMEOUT:-} memory=${EPS2JPG_MEMORY_KB:-} dpi=${EPS2JPG_DPI:-}
quality=${EPS2JPG_QUALITY:-}
for setting in EPS2JPG_TIMEOUT="$limit" EPS2JPG_MEMORY_KB="$memory" EPS2JPG_DPI="$dpi" \
    EPS2JPG_QUALITY="$quality"; do
    is_whole "${setting#*=}" || fail "${setting%%=*} is not a whole number; Pressling sets it"
done
case ${EPS2JPG_FORMAT:-} in
jpeg) extension=jpg ;;
png) extension=png ;;
pdf) extension=pdf ;;
*) fail "EPS2JPG_FORMAT is not jpeg, png or pdf; Pressling sets it" ;;
esac
format=$EPS2JPG_FORMAT
case ${EPS2JPG_PAGE:-} in
figure) figure=true ;;
paper) figure=false ;;
*) fail "EPS2JPG_PAGE is not paper or figure; Pressling sets it" ;;
esac

# The paper, as Pressling hands it: Pressling owns the table of paper names.
# Without a usable one, A4, so the system's paper settings never decide.
set -f
# shellcheck disable=SC2086 # two numbers, split on purpose
set -- ${EPS2JPG_PAGE_POINTS:-}
set +f
paper="595 842"
if [ $# -eq 2 ] && is_points "$1" && is_points "$2"; then
    paper="${1#+} ${2#+}"
fi

box=${EPS2JPG_BOX:-}
set -f
# shellcheck disable=SC2086 # numbers, split on purpose
set -- $box
set +f
[ $# -eq 0 ] || [ $# -eq 4 ] || fail "EPS2JPG_BOX is not four numbers; Pressling sets it"

output=current.$extension

# What a run that was killed outright left of the script's own files is
# stale, since only one conversion uses this folder at a time.
for stale in "$own".*; do
    if [ -e "$stale" ]; then
        rm -rf "$own".* 2>/dev/null
    fi
    break
done

# A folder of our own for Ghostscript's temporary files, made when needed:
# the worker gives each job one of its own.
make_work() {
    if [ -z "$work" ]; then
        work=$(mktemp -d "$PWD/$own.XXXXXX") || fail "cannot create a temporary folder in $PWD"
        work_name=${work##*/}
    fi
}

[ -f "$input" ] || fail "there is no $input in $PWD"
client=
if [ -n "${PRESSLING_GS_WORKER:-}" ] && [ -n "${PRESSLING_GS_CLIENT:-}" ]; then
    client=$PRESSLING_GS_CLIENT
    [ -x "$client" ] || fail "the Ghostscript worker's client $client cannot be run"
else
    command -v gs >/dev/null 2>&1 || fail "Ghostscript (gs) is not installed"
fi
[ -z "${EPS2JPG_REFUSED:-}" ] || fail "$EPS2JPG_REFUSED"

# Ghostscript gets only the PostScript, not the preview an EPS with a binary
# header carries beside it.
source=$input
set -f
# shellcheck disable=SC2086 # two numbers, split on purpose
set -- ${EPS2JPG_SOURCE:-}
set +f
if [ $# -ne 0 ]; then
    if [ $# -ne 2 ] || ! is_whole "$1" || ! is_whole "$2"; then
        fail "EPS2JPG_SOURCE is not an offset and a length; Pressling sets it"
    fi
    if [ "$1" -gt 0 ]; then
        make_work
        tail -c +$(($1 + 1)) "$input" | head -c "$2" >"$work/input.eps" ||
            fail "cannot write in $PWD"
        source=$work_name/input.eps
    fi
fi

# Where the figure goes (see place.ps), worked out from its box by
# Ghostscript, so a box from the header and a measured one are placed alike.
# The PostScript files ship beside this script.
case $0 in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
for file in place.ps smooth-hairlines.ps crisp-dots.ps find-cmyk.ps; do
    [ -r "$here/$file" ] || fail "there is no $here/$file"
done

# Each program between this script and Ghostscript dies with the one that
# started it, so a script killed outright leaves nothing drawing. (The
# worker's client sees to that itself.)
die_with_parent=
if [ -z "$client" ] && command -v setpriv >/dev/null 2>&1; then
    die_with_parent="setpriv --pdeathsig KILL"
fi
[ -n "$client" ] || make_work

# The time in hundredths of a second, in $now: the kernel's uptime, read
# without starting a program, where there is one; else the clock.
uptime=false
if read -r now _ 2>/dev/null </proc/uptime; then
    uptime=true
fi
tell_time() {
    if [ "$uptime" = true ]; then
        read -r now _ 2>/dev/null </proc/uptime
        # "SECONDS.HH"; the 1 keeps a leading 0 from reading as octal.
        now=$((${now%.*} * 100 + 1${now#*.} - 100))
    else
        now=$(($(date +%s) * 100))
    fi
}

# The one place Ghostscript runs: `ghostscript LOG SETUP OPTION...` draws the
# first page of $source on the device the OPTIONs choose, after the
# PostScript SETUP, with its messages in LOG; sets `status`. It gets what is
# left of the time limit, the memory limit, and a private temporary folder
# and home, so nothing outside this folder is written. gs is this script's
# own child, in Pressling's process group, so that stopping the group stops
# it too and the script can wait for it to end: a program between them (as
# timeout was) that is stopped while it starts gs leaves gs running. It runs
# in the background so that a signal is handled at once, not when
# Ghostscript happens to end. The trailing showpage ends a figure that has
# none of its own. With a worker, the client takes the limits and the worker
# runs the job in a fresh copy of its interpreter; the client is stopped
# like gs, and the worker ends the job when its client goes.
started=
ended=
ghostscript() {
    log=$1 setup=$2
    shift 2
    tell_time
    [ -n "$started" ] || started=$now
    # In hundredths: the passes of one figure share its limit.
    remaining=$((limit * 100 - (now - started)))
    if [ "$remaining" -lt 1 ]; then
        status=124
        return
    fi
    seconds=$((remaining / 100)).$((remaining % 100 / 10))$((remaining % 10))
    starting=yes
    (
        set -- -dSAFER -dBATCH -dNOPAUSE -dQUIET -dFIXEDMEDIA -dFirstPage=1 -dLastPage=1 "$@" \
            -c "$setup" -f "$source" -c showpage
        if [ -n "$client" ]; then
            # shellcheck disable=SC2086 # a command and its options, split on purpose
            exec $die_with_parent "$client" --time-limit $(((remaining + 99) / 100)) --memory-kb "$memory" "$@"
        fi
        # Not in POSIX, but in every sh Debian ships (dash, bash, busybox).
        # shellcheck disable=SC3045
        ulimit -v "$memory" 2>/dev/null
        export TMPDIR="$work" TEMP="$work" HOME="$work" XDG_CACHE_HOME="$work" \
            XDG_CONFIG_HOME="$work"
        # shellcheck disable=SC2086 # a command and its options, split on purpose
        exec $die_with_parent gs "$@"
    ) </dev/null >"$log" 2>&1 &
    job=$!
    [ -n "$client" ] || start_watchdog "$job" "$seconds"
    starting=
    [ -z "$signalled" ] || stopped "$signalled"
    wait "$job"
    status=$?
    job=
    # When the job ended, for the time limit: stopping the watchdog can
    # take its sleep's length should the job end as the watchdog starts.
    tell_time
    ended=$now
    stop_watchdog
}

# Says in one line why Ghostscript made nothing, from its status and log.
# The worker's client adds a last line "pressling-gs-worker: REASON": a job
# it could not run (the worker gone, say) fails with that reason; otherwise
# the line is dropped and the log read as gs's own, so both say the same.
# The log is bytes, whatever the figure printed: control bytes become "?"
# first, so a NUL or an escape in an error line neither turns the text tools
# to binary mode nor reaches the reason.
ghostscript_failed() {
    tr '\000-\010\013-\037\177' '?' <"$1" >"$1.text"
    set -- "$1.text"
    if [ -n "$client" ] && grep -a -q '^pressling-gs-worker: ' "$1"; then
        reason=$(sed -n 's/^pressling-gs-worker: //p' "$1" | tail -n 1)
        [ "$status" -ne 125 ] || fail "$reason"
        [ "$reason" != "memory limit reached" ] || fail "$reason"
        grep -a -v '^pressling-gs-worker: ' "$1" >"$1.gs"
        set -- "$1.gs"
    fi
    case $status in
    124) fail "time limit of $limit s reached" ;;
    137 | 143)
        [ $((ended - started)) -ge $((limit * 100)) ] && fail "time limit of $limit s reached"
        ;;
    esac
    if grep -a -q -i -e VMerror -e 'failed to map segment' -e 'cannot allocate' -e 'out of memory' "$1"; then
        fail "memory limit reached"
    fi
    # gs ends with a small status of its own; the shell, and the worker's
    # client, say 128 + N for a process that signal N ended.
    if [ "$status" -gt 128 ] && [ "$status" -lt 192 ]; then
        signal=$((status - 128))
        name=$(kill -l "$signal" 2>/dev/null) || name=
        fail "Ghostscript ended by signal $signal${name:+ (SIG${name#SIG})}"
    fi
    error=$(sed -n 's/^Error: \(\/[^ ]*\) in \(.*\)$/\1 in \2/p' "$1" | head -n 1 | cut -c 1-120)
    [ -n "$error" ] && fail "Ghostscript error $error"
    line=$(grep -a -v '^[[:space:]]*$' "$1" | head -n 1 | cut -c 1-120)
    fail "Ghostscript failed (exit status $status)${line:+: $line}"
}

# Without a box from the header, the ink is measured. The figure is drawn
# shifted into the middle of a vast page, so ink left of or below the origin
# is measured too, not clipped away. The box is taken from a line marked
# with a token made for this figure alone (see place.ps): the figure writes
# to the same log and may print box lines of its own.
if [ -z "$box" ]; then
    margin=20000
    set -f
    # shellcheck disable=SC2046 # one word, split on purpose
    set -- $(od -An -N8 -tx8 /dev/urandom 2>/dev/null)
    set +f
    [ $# -eq 1 ] || fail "cannot read /dev/urandom"
    token=$1
    ghostscript "$own.bbox.log" "-$margin -$margin $margin $margin 0 0 true false false \
        pressling_placement ($token) pressling_measure" -sDEVICE=bbox -f "$here/place.ps"
    [ "$status" -eq 0 ] || ghostscript_failed "$own.bbox.log"
    # In points, with six decimals each; nothing when no ink was drawn.
    box=$(awk -v mark="pressling-box $token" '$1 " " $2 == mark && NF == 7 { found = $0 }
        END {
            if (found == "") exit
            split(found, b, " "); r = b[7] * 16 / 72
            if (r <= 0 || b[5] <= b[3] || b[6] <= b[4]) exit
            printf "%.6f %.6f %.6f %.6f\n", b[3] / r, b[4] / r, b[5] / r, b[6] / r
        }' "$own.bbox.log")
    [ -n "$box" ] || fail "draws nothing"
else
    margin=0
fi

# The box as plain numbers, and an image figure page's pixels: as many as
# the resolution asks, each axis drawn at the resolution that makes the box
# fill them exactly, so the printer can make the page the box itself.
set -f
# shellcheck disable=SC2046 # numbers, split on purpose
set -- $(awk -v m="$margin" -v dpi="$dpi" -v box="$box" 'BEGIN {
    split(box, b, " "); x0 = b[1] - m; y0 = b[2] - m; w = b[3] - b[1]; h = b[4] - b[2]
    px = int(w * dpi / 72 - 0.001); if (px < w * dpi / 72 - 0.001) px++; if (px < 1) px = 1
    py = int(h * dpi / 72 - 0.001); if (py < h * dpi / 72 - 0.001) py++; if (py < 1) py = 1
    printf "%.6f %.6f %.6f %.6f %.6f %.6f %.6fx%.6f\n", x0, y0, x0 + w, y0 + h, w, h,
        px * 72 / w, py * 72 / h }')
set +f
box="$1 $2 $3 $4" size="$5 $6" resolution=-r$dpi
[ "$figure" = true ] && resolution=-r$7

# Whether the figure paints in CMYK, for an image page: Ghostscript's
# conversion to RGB would shift its colours against the vector page's.
# Ghostscript draws nothing, so this costs little beside the page.
cmyk=false
if [ "$format" != pdf ]; then
    ghostscript "$own.cmyk.log" "" -sDEVICE=nullpage -f "$here/find-cmyk.ps"
    [ "$status" -eq 0 ] || ghostscript_failed "$own.cmyk.log"
    grep -a -q '^pressling: cmyk$' "$own.cmyk.log" && cmyk=true
fi

case $format in
jpeg)
    # Smoothed edges, but hairlines as dark as a PDF viewer draws them.
    device="-sDEVICE=jpeg"
    [ "$cmyk" = false ] || device="-sDEVICE=jpegcmyk"
    device="$device $resolution -dJPEGQ=$quality -dTextAlphaBits=4 -dGraphicsAlphaBits=4"
    pixels=true setup='' hook=smooth-hairlines.ps
    ;;
png)
    # No anti-aliasing: every pixel takes one of the figure's own colours,
    # with no blended edges, so line art stays crisp and a figure of few
    # colours stays a picture of few colours (a fraction of the size once
    # the printer stores it with a palette). Blending edges would also take
    # Ghostscript ten times as long on a large page of lines.
    # Dotted hairlines keep their dots.
    device="-sDEVICE=png16m $resolution"
    if [ "$cmyk" = true ]; then
        device="-sDEVICE=pamcmyk32 $resolution" extension=pam output=current.pam
    fi
    pixels=true setup='' hook=crisp-dots.ps
    ;;
pdf)
    # Vector graphics, text and colours as the figure has them, every font
    # embedded (the standard 14 too, so the page looks the same everywhere),
    # images kept without loss, and the page never turned.
    device="-sDEVICE=pdfwrite -dAutoRotatePages=/None -sColorConversionStrategy=LeaveColorUnchanged
        -dEmbedAllFonts=true -dSubsetFonts=true -dAutoFilterColorImages=false
        -dAutoFilterGrayImages=false -dColorImageFilter=/FlateEncode -dGrayImageFilter=/FlateEncode"
    pixels=false setup="<< /NeverEmbed [ ] >> setdistillerparams" hook=
    ;;
esac

# The page is written where it stays: Pressling reads it only once
# current.eps is gone, and a failed run removes it.
# shellcheck disable=SC2086 # an option list, split on purpose
ghostscript "$own.gs.log" "$setup $box $paper $figure $pixels $pixels pressling_placement" \
    $device -sOutputFile="$output" -f "$here/place.ps" ${hook:+-f "$here/$hook"}
[ "$status" -eq 0 ] || ghostscript_failed "$own.gs.log"
[ -s "$output" ] || fail "Ghostscript made no page"

# What the printer needs beside the page: the box's size in points (an image
# page is pixels, which cannot say it to a hundredth of a point).
{
    printf 'Size: %s\n' "$size"
} >"$job_note" || fail "cannot write $job_note in $PWD"
exit 0
