#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix, checks that the program and
# everything it needs sit together in one folder with a launcher, a menu entry
# and an icon, then starts the installed copy through the launcher as a user
# who cannot write to that folder and checks that it comes up and remembers
# its output folder in the user's own configuration.
#
# Arguments: build folder, program folder, bin folder and data folder (the
# last three relative to the prefix), then 1 or 0 for whether the printer
# program and the rasterising script are part of this build.
set -eu
build=$1 appdir=$2 bindir=$3 datadir=$4 with_printer=$5 with_script=$6

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install layout: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
app=$prefix/$appdir

[ -x "$app/pressling" ] || fail "no program in $appdir"
[ -f "$app/HAND-M.CUR" ] || fail "no HAND-M.CUR in $appdir"
[ -f "$app/x/o.cjs" ] || fail "no x/o.cjs in $appdir"
[ "$(ls "$build/stage/Samples")" = "$(ls "$app/Samples")" ] || fail "Samples differ from the build's"
if [ "$with_printer" = 1 ]; then
  [ -x "$app/quillmark-pdf-writer" ] || fail "no quillmark-pdf-writer in $appdir"
fi
if [ "$with_script" = 1 ]; then
  [ -x "$app/ps/eps2jpg.sh" ] || fail "no ps/eps2jpg.sh in $appdir"
fi
[ -x "$prefix/$bindir/pressling" ] || fail "no launcher in $bindir"
grep -qx 'Exec=pressling %F' "$prefix/$datadir/applications/example.pressling.Pressling.desktop" ||
  fail "no menu entry starting pressling"
grep -qx 'Icon=pressling' "$prefix/$datadir/applications/example.pressling.Pressling.desktop" ||
  fail "the menu entry names no icon"
for size in 48x48 256x256; do
  [ -f "$prefix/$datadir/icons/hicolor/$size/apps/pressling.png" ] || fail "no $size icon"
done

# The installed copy, started by a user who may not write beside it.
chmod -R a-w "$app"
chmod 755 "$work" "$prefix"
home=$work/home
mkdir -p "$home/config"
run_as=
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is needed to run the copy as another user"
  chown -R "$(id -u nobody):$(id -g nobody)" "$home"
  run_as="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
fi
# $run_as is empty or a whole command, split into its words on purpose.
# shellcheck disable=SC2086
env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  $run_as "$prefix/$bindir/pressling" >"$work/output" 2>&1 &
pid=$!

settings=$home/config/Quillmark.ini
tries=0
until [ -f "$settings" ] && grep -q '^Output%20Folder=' "$settings"; do
  kill -0 "$pid" 2>/dev/null || { cat "$work/output" >&2; fail "the installed copy ended at start-up"; }
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || fail "the installed copy stored no output folder"
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "the installed copy did not keep running"
grep -qx "Output%20Folder=$home/" "$settings" || {
  cat "$settings" >&2
  fail "the stored output folder is not the home folder"
}
echo "install layout: ok"
