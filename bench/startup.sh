#!/usr/bin/env bash
# bench/startup.sh [PROGRAM] [RUNS]: whole-process figures of a calendar
# program (build/bin/Calendar by default) beside `xclock -update 1`, on one
# Xvfb with no window manager, the two programs taken in turns, medians of
# RUNS (7) runs after one untimed warm-up start of each:
#   start   exec to the first painted window (ms). Both programs: the shell's
#           $EPOCHREALTIME just before exec to the first poll that finds the
#           window at +120+40 mapped with a painted pixel at (4, 24) (xwd of
#           that window, a few ms a poll). The calendar also: exec to the
#           kit's own first present (KIT_TRACE_FIRST_PRESENT=1), exact.
#   rss     resident memory 3 s after start (kB), and its anonymous part
#   idle    CPU per second of wall time over 20 s (ms/s), summed over all
#           threads from /proc/PID/task/*/schedstat (ns, not clock ticks):
#           the calendar on today's month (one-second pulse) and on another
#           month (no pulse); IDLE_RUNS (3) runs each
# Run by hand: the figures go in the closing note, not in a test.
set -uo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bin/Calendar}
runs=${2:-7}
idle_runs=${IDLE_RUNS:-3}
tmp=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$tmp"' EXIT
source tests/e2e/lib.sh # start_xvfb
start_xvfb ":$((200 + RANDOM % 50))" || { echo "startup: Xvfb did not start" >&2; exit 1; }
export XDG_RUNTIME_DIR=$tmp/run XDG_DATA_HOME=$tmp/data
mkdir -p "$tmp/run" "$tmp/data"
chmod 700 "$tmp/run"
# Font caches made stale by another process (a faketime run, a font
# install) would be rebuilt inside the first timed start.
fc-list >/dev/null 2>&1

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ms_since T0: milliseconds from the $EPOCHREALTIME value T0 to now.
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'; }
# window_at: the id of the top-level window whose content is at +120+40.
window_at() { xwininfo -root -children 2>/dev/null | awk '/ \+120\+40$/ { print $1; exit }'; }
# painted ID: whether the window's pixel (4, 24) is not black (xwd fails
# while the window is not mapped).
painted() {
  xwd -id "$1" -silent >"$tmp/win.xwd" 2>/dev/null || return 1
  local size bpl height
  size=$(stat -c %s "$tmp/win.xwd")
  # XWD header fields are big-endian 32-bit: height at byte 20, bytes per
  # line at byte 48; the pixels are the file's last height * bpl bytes.
  read -r height bpl < <(od -An -tu1 -j 20 -N 32 "$tmp/win.xwd" | tr -s ' \n' ' ' |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4), ($29 * 16777216 + $30 * 65536 + $31 * 256 + $32) }')
  [ "$height" -gt 24 ] || return 1
  local offset=$((size - height * bpl + 24 * bpl + 4 * 4))
  [ "$(od -An -tx1 -j "$offset" -N 3 "$tmp/win.xwd" | tr -d ' \n')" != 000000 ]
}
# cpu_ns PID: CPU time of all the process's threads so far, in ns.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  for _ in $(seq 100); do [ -z "$(window_at)" ] && break; sleep 0.02; done
  sleep 0.2
}

# start_one KIND: starts it and waits until its window shows its first
# pixels; prints the polled milliseconds, then the traced ones (or -), and
# leaves the pid in $pid.
start_one() {
  local t0 win="" polled=- traced=-
  : >"$tmp/trace"
  t0=$EPOCHREALTIME
  case $1 in
    xclock) xclock -update 1 -geometry 200x180+120+40 >/dev/null 2>&1 & pid=$! ;;
    today) KIT_TRACE_FIRST_PRESENT=1 "$program" >/dev/null 2>"$tmp/trace" & pid=$! ;;
    other) "$program" 1999 12 >/dev/null 2>&1 & pid=$! ;;
  esac
  for _ in $(seq 2000); do
    [ -n "$win" ] || win=$(window_at)
    if [ -n "$win" ] && painted "$win"; then
      polled=$(ms_since "$t0")
      break
    fi
  done
  local at
  at=$(awk '$1 == "kit-trace" && $3 == "first-present" { print $2; exit }' "$tmp/trace")
  [ -n "$at" ] && traced=$(awk -v a="$t0" -v b="$at" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }')
  echo "$polled $traced"
}

for kind in xclock today; do
  start_one $kind >/dev/null
  stop
done
for kind in xclock today; do : >"$tmp/$kind.start" >"$tmp/$kind.traced" >"$tmp/$kind.rss" >"$tmp/$kind.anon"; done
for _ in $(seq "$runs"); do
  for kind in xclock today; do
    start_one $kind >"$tmp/out"
    read -r polled traced <"$tmp/out"
    echo "$polled" >>"$tmp/$kind.start"
    [ "$traced" != - ] && echo "$traced" >>"$tmp/$kind.traced"
    sleep 3
    if [ -r "/proc/$pid/status" ]; then
      awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" >>"$tmp/$kind.rss"
      awk '/^RssAnon/ { print $2 }' "/proc/$pid/status" >>"$tmp/$kind.anon"
    else
      # A program that has ended gives no figure; say so rather than skew
      # the medians.
      wait "$pid"
      echo "startup: the $kind run ended within 3 s (status $?)" >&2
    fi
    stop
  done
done

for kind in xclock today other; do : >"$tmp/$kind.idle"; done
for _ in $(seq "$idle_runs"); do
  for kind in xclock today other; do
    start_one $kind >/dev/null
    sleep 2
    c0=$(cpu_ns $pid)
    sleep 20
    c1=$(cpu_ns $pid)
    awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 / 20 }' >>"$tmp/$kind.idle"
    stop
  done
done

name=$(basename "$program")
printf '%-22s %10s %10s %9s %9s %14s\n' what start_ms traced_ms rss_kB anon_kB idle_ms_per_s
printf '%-22s %10s %10s %9s %9s %14s\n' "xclock -update 1" "$(median <"$tmp/xclock.start")" - \
  "$(median <"$tmp/xclock.rss")" "$(median <"$tmp/xclock.anon")" "$(median <"$tmp/xclock.idle")"
printf '%-22s %10s %10s %9s %9s %14s\n' "$name (today)" "$(median <"$tmp/today.start")" \
  "$(median <"$tmp/today.traced")" "$(median <"$tmp/today.rss")" "$(median <"$tmp/today.anon")" \
  "$(median <"$tmp/today.idle")"
printf '%-22s %10s %10s %9s %9s %14s\n' "$name (1999 12)" - - - - "$(median <"$tmp/other.idle")"
