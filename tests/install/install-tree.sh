#!/usr/bin/env bash
# install-tree.sh SOURCE_DIR WORK_DIR: builds the programs as a Debian-style
# package would (prefix /usr, a multiarch libdir) in WORK_DIR, installs them
# staged with DESTDIR and then into a user's ~/.local, and each time: the
# libraries sit in the private folder, every RUNPATH is sound, all three
# programs start from there and register their installed libraries, and
# uninstall leaves the prefix as it was before install.
set -uo pipefail
src=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
multiarch=$(gcc -print-multiarch 2>/dev/null)
libdir=lib/${multiarch:-x86_64-linux-gnu}
faults=0
fault() { echo "install-tree: $*" >&2; faults=$((faults + 1)); }

# A build of its own: its install manifest never touches the developer's.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$libdir" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The user's state goes elsewhere than the prefixes, so that only what
# install put is in them.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/xdg/data XDG_STATE_HOME=$tmp/xdg/state
export XDG_CONFIG_HOME=$tmp/xdg/config XDG_RUNTIME_DIR=$tmp/xdg/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DESTDIR

# run_program BIN LIBRARY: starts BIN headless, waits for its first frame and
# for the roster to name LIBRARY as its code, then ends it.
run_program() {
  local bin=$1 library=$2 out=$tmp/$(basename "$1").out
  rm -rf "$XDG_DATA_HOME/kit"
  (cd "$tmp" && KIT_SERVER=headless KIT_TRACE_START=1 exec "$bin") >"$out" 2>&1 &
  local pid=$! i
  pids+=("$pid")
  for ((i = 0; i < 200; i++)); do
    grep -q ' first-present$' "$out" && { [ -z "$library" ] || grep -rqxF "$library" "$XDG_DATA_HOME/kit/signatures" 2>/dev/null; } && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q ' first-present$' "$out"; then
    wait "$pid"
    fault "$bin did not show its window (status $?): $(grep -v kit-trace "$out")"
  elif [ -n "$library" ] && ! grep -rqxF "$library" "$XDG_DATA_HOME/kit/signatures" 2>/dev/null; then
    fault "$bin: the roster does not name $library: $(cat "$XDG_DATA_HOME"/kit/signatures/* 2>/dev/null)"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# check_tree STAGE PREFIX TOP [others]: installs into PREFIX, staged below
# STAGE unless that is empty, checks the result, uninstalls and compares TOP
# with what it held before. With "others", something of someone else's is in
# the prefix already and must stay.
check_tree() {
  local stage=$1 prefix=$2 top=$3 before=$tmp/before after=$tmp/after
  local root=$stage$prefix
  if [ "${4:-}" = others ]; then
    mkdir -p "$root/bin" "$root/share/applications"
    echo other >"$root/bin/other-program"
  fi
  find "$top" -printf '%p %m %s\n' | sort >"$before"

  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { fault "install into $root failed: $(cat "$tmp/install.log")"; return; }

  local private=$root/$libdir/calendar
  for lib in libkit.so libkit-x11input.so libkit-x11resources.so libCalendar.so libVeldari.so; do
    [ -f "$private/$lib" ] || fault "$private/$lib is missing"
  done
  local public
  public=$(find "$root/$libdir" -maxdepth 1 -name '*.so*')
  [ -z "$public" ] || fault "libraries in the public libdir: $public"
  for size in 16 22 24 32 48 64 128 256; do
    for name in Calendar Veldari Shelf; do
      [ -f "$root/share/icons/hicolor/${size}x$size/apps/$name.png" ] ||
        fault "no $size px icon of $name"
    done
  done
  "$here/check-runpath.sh" "$root/bin" "$private" >/dev/null 2>"$tmp/runpath.log" ||
    fault "RUNPATH in $root: $(cat "$tmp/runpath.log")"

  run_program "$root/bin/Calendar" "$private/libCalendar.so"
  run_program "$root/bin/Veldari" "$private/libVeldari.so"
  run_program "$root/bin/Shelf" ""

  DESTDIR=$stage cmake --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 ||
    fault "uninstall failed: $(cat "$tmp/uninstall.log")"
  find "$top" -printf '%p %m %s\n' | sort >"$after"
  diff "$before" "$after" >"$tmp/diff" || fault "uninstall left the prefix changed: $(cat "$tmp/diff")"
}

mkdir -p "$tmp/stage"
check_tree "$tmp/stage" /usr "$tmp/stage" others
check_tree "" "$HOME/.local" "$HOME"
echo "install-tree: staged /usr and ~/.local with $libdir, $faults faults"
((faults == 0))
