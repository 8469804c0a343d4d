#!/usr/bin/env bash
# bench/startup.sh [PROGRAM] [RUNS]: whole-process figures of a calendar
# program (build/bin/Calendar by default) beside `xclock -update 1`, taken in
# turns on one Xvfb, medians of RUNS (5) runs:
#   start  exec to the first painted window (ms; polled, ~10 ms resolution)
#   rss    resident memory 3 s after start (kB)
#   idle   CPU per second of wall time over 20 s (ms/s): the calendar on
#          today's month (one-second pulse) and on another month (no pulse)
# Run by hand: the figures go in the closing note, not in a test.
set -uo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bin/Calendar}
runs=${2:-5}
tmp=$(mktemp -d)
display=:$((200 + RANDOM % 50))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=$display XDG_RUNTIME_DIR=$tmp/run XDG_DATA_HOME=$tmp/data KIT_SERVER=sdl
mkdir -p "$tmp/run" "$tmp/data"
chmod 700 "$tmp/run"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# pixel X Y: the screen's colour there (RRGGBB).
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    awk 'NR == 2 { sub("#", "", $3); print substr($3, 1, 6) }'
}
# cpu_ms PID: user + system CPU time so far, in ms.
cpu_ms() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) * 1000 / hz }' "/proc/$1/stat"
}

# start_one KIND: starts it, waits until its window shows its first pixels;
# prints the milliseconds and leaves the pid in $pid.
start_one() {
  local t0 t1
  t0=$(now_ms)
  case $1 in
    xclock) xclock -update 1 -geometry 200x180+120+40 >/dev/null 2>&1 & pid=$! ;;
    today) "$program" >/dev/null 2>&1 & pid=$! ;;
    other) "$program" 1999 12 >/dev/null 2>&1 & pid=$! ;;
  esac
  # xclock paints its face white; the calendar's header green (or a pastel).
  for _ in $(seq 500); do
    p=$(pixel 124 64)
    [ -n "$p" ] && [ "$p" != 000000 ] && break
  done
  t1=$(now_ms)
  echo $((t1 - t0))
}

for kind in xclock today; do
  : >"$tmp/$kind.start"
  : >"$tmp/$kind.rss"
  for _ in $(seq "$runs"); do
    start_one $kind >>"$tmp/$kind.start"
    sleep 3
    awk '/VmRSS/ { print $2 }' "/proc/$pid/status" >>"$tmp/$kind.rss"
    kill $pid
    wait $pid 2>/dev/null
    sleep 0.3
  done
done

for kind in xclock today other; do
  : >"$tmp/$kind.idle"
  for _ in $(seq 3); do
    start_one $kind >/dev/null
    sleep 2
    c0=$(cpu_ms $pid)
    sleep 20
    c1=$(cpu_ms $pid)
    awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.2f\n", (b - a) / 20 }' >>"$tmp/$kind.idle"
    kill $pid
    wait $pid 2>/dev/null
    sleep 0.3
  done
done

printf '%-22s %12s %10s %14s\n' what start_ms rss_kB idle_ms_per_s
printf '%-22s %12s %10s %14s\n' "xclock -update 1" "$(median <"$tmp/xclock.start")" \
  "$(median <"$tmp/xclock.rss")" "$(median <"$tmp/xclock.idle")"
printf '%-22s %12s %10s %14s\n' "$(basename "$program") (today)" "$(median <"$tmp/today.start")" \
  "$(median <"$tmp/today.rss")" "$(median <"$tmp/today.idle")"
printf '%-22s %12s %10s %14s\n' "$(basename "$program") (1999 12)" "-" "-" "$(median <"$tmp/other.idle")"
