#!/bin/sh
# Makes the Debian package from a build folder (cpack only, nothing is
# compiled again) and checks that it holds, file for file, what an install
# under /usr puts; that it declares the package of every library the programs
# link, and the programs and fonts they start or draw with; and that its
# unpacked copy, run from its own folder, converts a shipped sample.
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
echo "package: ok"
