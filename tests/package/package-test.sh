#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a build folder (cpack only, nothing is
# compiled again) and checks that it holds, file for file, what an install
# under /usr puts; that it declares the package of every library the programs
# link, and the programs and fonts they start or draw with; and that its
# unpacked copy, run from its own folder, converts a shipped sample. Then what
# a Debian system expects: lintian finds no error or warning that the
# package's override file does not explain, the manual pages render and
# document every option --help lists, the completion sits where
# bash-completion looks, the software-centre metadata is valid, and the
# changelog and the metadata name the package's version.
#
# Arguments: cpack, cmake, the build folder, the program folder relative to
# the prefix, the version.
set -eu
cpack=$1 cmake=$2 build=$3 appdir=$4 version=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

"$cpack" -G DEB -B "$work/cpack" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/cpack/pressling_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/cpack" >&2; fail "no $(basename "$deb")"; }

root=$work/root
dpkg -x "$deb" "$root"
"$cmake" --install "$build" --prefix "$work/install/usr" >/dev/null
(cd "$work/install" && find . ! -type d | sort) >"$work/installed"
(cd "$root" && find . ! -type d | sort) >"$work/packaged"
diff "$work/installed" "$work/packaged" >&2 || fail "the package differs from an install under /usr"

depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
declared() {
  for package in $1; do
    printf '%s\n' "$depends" | grep -qx "$package" && return 0
  done
  return 1
}
app=$root/usr/$appdir
for program in "$app/pressling" "$app/quillmark-pdf-writer" "$app/quillmark-pdf-writer-windows.so" \
  "$app/pressling-gs-worker" "$app/pressling-gs-client"; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owners=$(dpkg-query -S "*/$library" 2>/dev/null | sed 's/: .*//' | tr ',' ' ' | sed 's/:[^ ]*//g')
    [ -n "$owners" ] || fail "no installed package holds $library"
    declared "$owners" || fail "$(basename "$program") links $library, but none of $owners is declared"
  done
done
# The printer program starts once per page: the GUI libraries are its
# module's alone.
if readelf -d "$app/quillmark-pdf-writer" | grep -q 'NEEDED.*libQt6\(Gui\|Widgets\)'; then
  fail "quillmark-pdf-writer links Qt's GUI libraries"
fi
for package in ghostscript fonts-liberation xdg-utils; do
  declared "$package" || fail "$package is not declared"
done

set -- "$app"/Samples/*.eps
sample=$1
mkdir -p "$work/home" "$work/out"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache" QT_QPA_PLATFORM=offscreen \
  "$app/pressling" --convert -o "$work/out" "$sample" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the unpacked command line failed"; }
pdf=$work/out/$(basename "$sample" .eps).pdf
[ "$(head -c 5 "$pdf" 2>/dev/null)" = "%PDF-" ] ||
  { cat "$work/run.log" >&2; fail "no PDF from $(basename "$sample")"; }
sh "$(dirname "$0")/../support/pdf-readers.sh" "$pdf" || fail "a reader complains"

# Each override is a decision: the line above it says why.
overrides=$root/usr/share/lintian/overrides/pressling
if [ -f "$overrides" ]; then
  unexplained=$(awk '!/^#/ && NF && previous !~ /^#/ { print } { previous = $0 }' "$overrides")
  [ -z "$unexplained" ] || fail "lintian overrides without a comment saying why: $unexplained"
fi
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
if grep -E 'unused-override|mismatched-override' "$work/lintian.log" >&2; then
  fail "a lintian override no longer matches anything"
fi

for program in pressling quillmark-pdf-writer; do
  page=$root/usr/share/man/man1/$program.1.gz
  if ! man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || [ -s "$work/man.err" ] ||
    ! grep -q '^NAME' "$work/man.txt"; then
    cat "$work/man.err" >&2
    fail "man -l cannot render $program.1 without warnings"
  fi
  "$app/$program" --help >"$work/help.txt" || fail "$program --help failed"
  grep -o -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u >"$work/options.txt"
  while read -r option; do
    zcat "$page" | sed 's/\\-/-/g' | grep -qF -- "$option" ||
      fail "$program --help lists $option, its manual page does not"
  done <"$work/options.txt"
done
[ -f "$root/usr/share/bash-completion/completions/pressling" ] ||
  fail "no completion where bash-completion looks for pressling's"
# lintian leaves a version bump without a changelog entry or a release alone.
newest=$(zcat "$root/usr/share/doc/pressling/changelog.gz" | sed -n '1s/^pressling (\([^)]*\)).*/\1/p')
[ "$newest" = "$version" ] || fail "the changelog's newest entry is ${newest:-missing}, the package $version"
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metadata lists no release $version"
appstreamcli validate-tree --no-net "$root" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli finds the metadata invalid"; }
echo "package: ok"
