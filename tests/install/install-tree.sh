#!/usr/bin/env bash
# install-tree.sh SOURCE_DIR WORK_DIR: builds the programs as a Debian-style
# package would (prefix /usr, a multiarch libdir) in WORK_DIR, installs them
# staged with DESTDIR and then into a user's ~/.local, and each time: only
# the three programs are in bin/, the helper in libexec/calendar/, the
# libraries in the private folder, the licence in share/doc/calendar/,
# every RUNPATH is sound, all three programs start from there and register
# their installed libraries, Help finds its guide with share/doc removed,
# the manual pages lint clean, and uninstall leaves the prefix as it was
# before install. Two staged destinations at once: uninstalling one leaves
# the other whole, and the other's folders that were there before stay.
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
  # Emptied here, not by the background start: the loop below must not read
  # the lines of the program's last run and stop it before it has started.
  : >"$out"
  (cd "$tmp" && KIT_SERVER=headless KIT_TRACE_START=1 exec "$bin") >>"$out" 2>&1 &
  local pid=$! i
  pids+=("$pid")
  for ((i = 0; i < 200; i++)); do
    grep -q ' first-present$' "$out" && { [ -z "$library" ] || grep -rqxF "$library" "$XDG_DATA_HOME/kit/signatures" 2>/dev/null; } && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q ' first-present$' "$out"; then
    stop_program "$pid"
    fault "$bin did not show its window: $(grep -v kit-trace "$out")"
  elif [ -n "$library" ] && ! grep -rqxF "$library" "$XDG_DATA_HOME/kit/signatures" 2>/dev/null; then
    fault "$bin: the roster does not name $library: $(cat "$XDG_DATA_HOME"/kit/signatures/* 2>/dev/null)"
  fi
  stop_program "$pid" || fault "$bin did not end within 5 s of SIGTERM"
}

# stop_program PID: SIGTERM, then SIGKILL if it has not ended within 5 s
# (status 1 then).
stop_program() {
  local i
  kill "$1" 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 1
}

# check_help ROOT: the installed help launcher opens the installed guide
# (an xdg-open of the test's notes what), with ROOT's share/doc gone.
check_help() {
  local root=$1 moved=$tmp/doc-aside
  mkdir -p "$tmp/tools"
  printf '#!/bin/sh\necho "$@" >"%s"\n' "$tmp/opened" >"$tmp/tools/xdg-open"
  chmod +x "$tmp/tools/xdg-open"
  rm -rf "$moved" "$tmp/opened"
  mv "$root/share/doc" "$moved"
  HOME=$tmp/empty-home PATH=$tmp/tools:/usr/bin:/bin \
    "$root/libexec/calendar/StyledEdit" /boot/home/CalendarHelp >"$tmp/help.log" 2>&1 ||
    fault "Help without share/doc: $(cat "$tmp/help.log")"
  [ "$(cat "$tmp/opened" 2>/dev/null)" = "$(readlink -f "$root/share/calendar/CalendarHelp")" ] ||
    fault "Help without share/doc opened \"$(cat "$tmp/opened" 2>/dev/null)\""
  mv "$moved" "$root/share/doc"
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
  listing "$top" >"$before"

  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { fault "install into $root failed: $(cat "$tmp/install.log")"; return; }

  local programs
  programs=$(cd "$root/bin" && ls | grep -vx other-program | tr '\n' ' ')
  [ "$programs" = "Calendar Shelf Veldari " ] || fault "$root/bin holds $programs"
  [ -x "$root/libexec/calendar/StyledEdit" ] || fault "no StyledEdit in $root/libexec/calendar"
  cmp -s "$src/LICENSE" "$root/share/doc/calendar/LICENSE" || fault "no licence in $root/share/doc/calendar"
  check_help "$root"
  mandoc -Tlint -W warning "$root"/share/man/man1/*.1 >"$tmp/mandoc.log" 2>&1 ||
    fault "manual pages: $(cat "$tmp/mandoc.log")"

  local private=$root/$libdir/calendar
  for lib in libkit.so.2 libkit-x11input.so libkit-x11resources.so libkit-x11screens.so libkit-access.so libCalendar.so libVeldari.so; do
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
  listing "$top" >"$after"
  diff "$before" "$after" >"$tmp/diff" || fault "uninstall left the prefix changed: $(cat "$tmp/diff")"
}

# listing DIR: what DIR holds, for comparing before and after.
listing() { find "$1" -printf '%p %m %s\n' | sort; }

# check_two_destinations: A and B staged at once (B with empty folders of
# its own where install would make them); uninstalling B restores B and
# leaves A whole; uninstalling A then restores A.
check_two_destinations() {
  local a=$tmp/dest-a b=$tmp/dest-b
  mkdir -p "$a" "$b/usr/libexec" "$b/usr/share/man/man1" "$b/usr/share/doc"
  listing "$a" >"$tmp/a-before"
  listing "$b" >"$tmp/b-before"
  DESTDIR=$a cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 &&
    DESTDIR=$b cmake --install "$build" --prefix /usr >>"$tmp/install.log" 2>&1 ||
    { fault "install into two destinations failed: $(cat "$tmp/install.log")"; return; }
  listing "$a" >"$tmp/a-installed"
  DESTDIR=$b cmake --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 ||
    fault "uninstall of B failed: $(cat "$tmp/uninstall.log")"
  listing "$b" | diff "$tmp/b-before" - >"$tmp/diff" ||
    fault "uninstalling B left B changed: $(cat "$tmp/diff")"
  listing "$a" | diff "$tmp/a-installed" - >"$tmp/diff" ||
    fault "uninstalling B changed A: $(cat "$tmp/diff")"
  DESTDIR=$a cmake --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 ||
    fault "uninstall of A failed: $(cat "$tmp/uninstall.log")"
  listing "$a" | diff "$tmp/a-before" - >"$tmp/diff" ||
    fault "uninstalling A left A changed: $(cat "$tmp/diff")"
}

mkdir -p "$tmp/stage" "$tmp/empty-home"
check_tree "$tmp/stage" /usr "$tmp/stage" others
check_tree "" "$HOME/.local" "$HOME"
check_two_destinations
echo "install-tree: staged /usr, ~/.local and two destinations with $libdir, $faults faults"
((faults == 0))
