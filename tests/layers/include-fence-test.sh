#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether a layer's include flags keep out a header of a layer above it.
#
#   include-fence-test.sh SOURCE_ROOT OWN FORBIDDEN COMPILER FLAG...
#
# OWN, a header of the layer itself, must compile with FLAG... FORBIDDEN must
# not be found: a header of this project ("app/Some.h"), which must exist in
# SOURCE_ROOT so that the plant names a real file, or a library's (<QWidget>).
set -eu
root=$1 own=$2 forbidden=$3 compiler=$4
shift 4

include_line() {
    case $1 in
    "<"*) printf '#include %s\n' "$1" ;;
    *) printf '#include "%s"\n' "$1" ;;
    esac
}

for header in "$own" "$forbidden"; do
    case $header in
    "<"*) ;;
    *)
        if [ ! -f "$root/$header" ]; then
            echo "include-fence-test: $header is not in the source tree; name another header" >&2
            exit 1
        fi
        ;;
    esac
done

# A plant read from standard input looks for quoted includes in the working
# folder first: an empty one.
empty=$(mktemp -d)
trap 'rmdir "$empty"' EXIT
cd "$empty"

if ! output=$(include_line "$own" |
    "$compiler" -std=c++20 -fPIC -E "$@" -x c++ - 2>&1 >/dev/null); then
    printf '%s\n' "$output" >&2
    echo "include-fence-test: the layer's own $own does not compile" >&2
    exit 1
fi
if output=$(include_line "$forbidden" |
    "$compiler" -std=c++20 -fPIC -E "$@" -x c++ - 2>&1 >/dev/null); then
    echo "include-fence-test: $forbidden compiles with this layer's flags" >&2
    exit 1
fi
name=${forbidden#<}
name=${name%>}
case $output in
*"$name: No such file or directory"*) echo "fenced: $forbidden" ;;
*)
    printf '%s\n' "$output" >&2
    echo "include-fence-test: $forbidden failed for another reason than not being found" >&2
    exit 1
    ;;
esac
