#!/usr/bin/env bash
# check-deb.sh DEB: installs the package DEB with apt (as root, in a fresh
# Debian root: it installs into /), runs the programs from /usr/bin, removes
# the package again and checks that none of its files is left.
# check-deb.sh --extract DEB: the same checks of the programs without
# installing (no root needed): on DEB's files extracted into a folder.
# Either way: only the three programs are in usr/bin, each answers
# --version, each shows its first frame on a virtual screen, and Help finds
# its guide with usr/share/doc removed.
set -uo pipefail
extract=0
if [ "${1:-}" = --extract ]; then
  extract=1
  shift
fi
deb=$(realpath "${1:?usage: check-deb.sh [--extract] DEB}")
faults=0
fault() { echo "check-deb: $*" >&2; faults=$((faults + 1)); }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The programs' own files go to a home of the check's.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/xdg/data XDG_STATE_HOME=$tmp/xdg/state
export XDG_RUNTIME_DIR=$tmp/xdg/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# first_frame PROGRAM: starts it on a virtual screen and waits for its
# first frame.
first_frame() {
  local out=$tmp/$(basename "$1").out i
  # Emptied before the start: the wait below must see this run's lines only.
  : >"$out"
  KIT_SERVER=headless KIT_TRACE_FIRST_PRESENT=1 "$1" >>"$out" 2>&1 &
  local pid=$!
  for ((i = 0; i < 100; i++)); do
    grep -q ' first-present$' "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q ' first-present$' "$out" || fault "$1 showed no window: $(cat "$out")"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# check_programs ROOT: the installed (or extracted) tree below ROOT.
check_programs() {
  local root=$1 programs name
  programs=$(ls "$root/usr/bin" 2>/dev/null | tr '\n' ' ')
  if ((extract)); then
    [ "$programs" = "Calendar Shelf Veldari " ] || fault "usr/bin holds $programs"
  fi
  for name in Calendar Veldari Shelf; do
    "$root/usr/bin/$name" --version >"$tmp/version" 2>&1 || fault "$name --version: $(cat "$tmp/version")"
    first_frame "$root/usr/bin/$name"
  done
  # Help with usr/share/doc gone: an xdg-open of the check's notes the file.
  mkdir -p "$tmp/tools"
  printf '#!/bin/sh\necho "$@" >"%s"\n' "$tmp/opened" >"$tmp/tools/xdg-open"
  chmod +x "$tmp/tools/xdg-open"
  if ((extract)); then
    rm -rf "$root/usr/share/doc"
  else
    mv /usr/share/doc "$tmp/doc" || fault "cannot move /usr/share/doc aside"
  fi
  PATH=$tmp/tools:/usr/bin:/bin "$root"/usr/libexec/calendar/StyledEdit /boot/home/CalendarHelp \
    >"$tmp/help" 2>&1 || fault "Help without usr/share/doc: $(cat "$tmp/help")"
  [ "$(cat "$tmp/opened" 2>/dev/null)" = "$(readlink -f "$root/usr/share/calendar/CalendarHelp")" ] ||
    fault "Help without usr/share/doc opened \"$(cat "$tmp/opened" 2>/dev/null)\""
  ((extract)) || mv "$tmp/doc" /usr/share/doc
}

if ((extract)); then
  dpkg-deb -x "$deb" "$tmp/root" || { echo "check-deb: cannot extract $deb" >&2; exit 1; }
  check_programs "$tmp/root"
else
  package=$(dpkg-deb -f "$deb" Package)
  # The package's own files (not the folders it shares with others).
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$tmp/files"
  apt-get install -y "$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; exit 1; }
  check_programs ""
  apt-get purge -y "$package" >"$tmp/apt.log" 2>&1 || fault "removal failed: $(cat "$tmp/apt.log")"
  dpkg -s "$package" >/dev/null 2>&1 && fault "$package is still known to dpkg"
  while read -r file; do
    [ -e "$file" ] || [ -L "$file" ] && fault "left after removal: $file"
  done <"$tmp/files"
  for dir in /usr/lib/*/calendar /usr/libexec/calendar /usr/share/calendar; do
    [ -e "$dir" ] && fault "left after removal: $dir"
  done
fi
echo "check-deb: $(basename "$deb"), $faults faults"
((faults == 0))
