#!/usr/bin/env bash
# bench/startup.sh [RUNS]: whole-process figures of both editions
# (build/bin/Calendar, build/bin/Veldari; BIN=dir picks another build)
# beside the floor (../shared/bench/floor.c, built here: the same window
# drawn with xcb and FreeType alone; "floor" opens fixed font files,
# "floor-fc" matches them through fontconfig, as the programs must) and
# `xclock -update 1`, on one Xvfb with no window manager, the programs
# started in turns (ABCABC...), one untimed warm-up start each, then
# medians of RUNS (7) warm starts. TUNING ("off") lists KIT_START_TUNING
# values the editions are also started with, as "Calendar@off" (see
# platform/app/StartUp.h; "" for none); SCALE ("") lists KIT_SCALE values
# they are also started with, as "Calendar*2":
#   paint_ms  exec to the first painted top-level window, timed by X events
#             (MapNotify, then XDamage) by startwin.c, built here; x_floor
#             and x_xclock are its ratios to floor-fc's and xclock's medians
#             of the same run.
#   cpu_ms    CPU time (user and system, all threads, those that have
#             ended too: cpuclock.c, built here) 1 s after exec, and
#             x_floor its ratio to floor-fc's.
#   rss       VmRSS 2 s after exec (kB and MiB), x_floor as above.
#   libs      distinct shared objects in /proc/PID/maps at that moment.
# PIN=CPUS (a taskset list, "3" or "3,4") runs every timed start on those
# CPUs only. BINS="NAME=DIR ..." also starts other builds' editions (DIR
# holds their programs, as build/bin does), as "Calendar%NAME", to compare
# builds within one run.
# Then idle CPU, one program at a time (IDLE_RUNS (3) runs each of
# IDLE_SECONDS (15) after 2 s of settling), ms per second of wall time of
# CPU (cpuclock.c): own is the program's, +X adds Xvfb's delta over the
# same interval. The editions follow today (one-second pulse) and show
# December 1999 (no pulse: 0 expected); the floor (with fontconfig)
# and xclock redraw a clock each second, and x_floor, x_xclock are ratios
# to them. "(nothing)" is Xvfb alone.
# Nothing may poll the display with new X clients while a start is timed:
# that adds 20-60 ms to whichever program is starting.
# Run by hand: the figures go in the closing note, not in a test.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
idle_runs=${IDLE_RUNS:-3}
idle_seconds=${IDLE_SECONDS:-15}
bin=${BIN:-build/bin}
for p in Calendar Veldari; do
  [ -x "$bin/$p" ] || { echo "startup: build $bin/$p first" >&2; exit 1; }
done
tmp=$(mktemp -d)
xvfb_pid= pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$tmp"' EXIT
cc -O2 -o "$tmp/startwin" bench/startwin.c -lX11 -lXdamage ||
  { echo "startup: cannot build startwin (libx11-dev, libxdamage-dev)" >&2; exit 1; }
cc -O2 -o "$tmp/cpuclock" bench/cpuclock.c || { echo "startup: cannot build cpuclock" >&2; exit 1; }
floor_source=${FLOOR_SOURCE:-../shared/bench/floor.c}
cc -O2 -o "$tmp/floor" "$floor_source" $(pkg-config --cflags --libs xcb xcb-shm freetype2 fontconfig) ||
  { echo "startup: cannot build the floor from $floor_source" >&2; exit 1; }
source tests/e2e/lib.sh # start_xvfb
start_xvfb ":$((200 + RANDOM % 50))" || { echo "startup: Xvfb did not start" >&2; exit 1; }
# Private homes: single launch would forward a start to a copy already
# running under the user's own runtime dir, and nothing here may touch the
# user's settings.
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state
unset XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Font caches made stale (a font install) or missing in the new HOME would
# otherwise be built inside the first timed start.
fc-list >/dev/null 2>&1

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# cpu_ns PID: CPU time of all the process's threads so far, in ns (the
# ended ones too, which /proc/PID/task/*/schedstat no longer shows).
cpu_ns() { "$tmp/cpuclock" "$1" 2>/dev/null || echo 0; }
# libs PID: the distinct shared objects it has mapped.
libs() { awk '$6 ~ /\.so(\.[0-9.]+)?$/ { print $6 }' /proc/"$1"/maps 2>/dev/null | sort -u | wc -l; }
# sleep_until T: sleeps until $EPOCHREALTIME reaches T.
sleep_until() { sleep "$(awk -v t="$1" -v n="$EPOCHREALTIME" 'BEGIN { d = t - n; printf "%.3f", (d > 0) ? d : 0 }')"; }
# ratio A B: A / B to two places, "-" without figures.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f\n", a / b }'; }
pin=${PIN:+taskset -c $PIN}
kinds=(floor floor-fc xclock Calendar Veldari)
for tuning in ${TUNING-off}; do kinds+=("Calendar@$tuning" "Veldari@$tuning"); done
for scale in ${SCALE-}; do kinds+=("Calendar*$scale" "Veldari*$scale"); done
for build in ${BINS-}; do kinds+=("Calendar%${build%%=*}" "Veldari%${build%%=*}"); done
# program_of KIND: the program a "PROGRAM%NAME" kind starts.
program_of() {
  local build
  for build in ${BINS-}; do
    [ "${build%%=*}" = "${1#*%}" ] && echo "${build#*=}/${1%%\%*}"
  done
}

# launch KIND [ARGS...]: starts it, its pid in $pid.
launch() {
  case $1 in
    xclock) xclock -update 1 -geometry 200x180+120+40 "${@:2}" >/dev/null 2>&1 & pid=$! ;;
    floor) FLOOR_FC=1 "$tmp/floor" "${@:2}" >/dev/null 2>&1 & pid=$! ;;
    *) "$bin/$1" "${@:2}" >/dev/null 2>&1 & pid=$! ;;
  esac
}
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  # The server tears the window down after the client has gone.
  sleep 0.3
}

# timed_start KIND: starts it under startwin and waits for the result line
# (a file, not the display, is polled); prints paint_ms (-1: none).
# Leaves the program running, t0 its exec time.
timed_start() {
  rm -f "$tmp/result" "$tmp/result.part"
  t0=$EPOCHREALTIME
  case $1 in
    xclock) $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- xclock -update 1 -geometry 200x180+120+40 \
              >/dev/null 2>&1 & pid=$! ;;
    floor) $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$tmp/floor" >/dev/null 2>&1 & pid=$! ;;
    floor-fc) FLOOR_FC=1 $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$tmp/floor" \
                >/dev/null 2>&1 & pid=$! ;;
    *\**) KIT_SCALE=${1#*\*} $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$bin/${1%\**}" \
           >/dev/null 2>&1 & pid=$! ;;
    *%*) $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$(program_of "$1")" \
           >/dev/null 2>&1 & pid=$! ;;
    *@*) KIT_START_TUNING=${1#*@} $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$bin/${1%@*}" \
           >/dev/null 2>&1 & pid=$! ;;
    *) $pin "$tmp/startwin" -T 20 -o "$tmp/result" -- "$bin/$1" >/dev/null 2>&1 & pid=$! ;;
  esac
  for _ in $(seq 2500); do [ -e "$tmp/result" ] && break; sleep 0.01; done
  local paint
  paint=$(sed -n 's/.*paint_ms=\([-0-9.]*\).*/\1/p' "$tmp/result" 2>/dev/null)
  echo "${paint:--1}"
}

for kind in "${kinds[@]}"; do
  timed_start "$kind" >/dev/null
  stop
done
for kind in "${kinds[@]}"; do : >"$tmp/$kind.paint" >"$tmp/$kind.cpu" >"$tmp/$kind.rss" >"$tmp/$kind.libs"; done
for _ in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    timed_start "$kind" >"$tmp/out"
    read -r paint <"$tmp/out"
    if [ "${paint#-}" != "$paint" ]; then
      echo "startup: $kind painted no window ($(cat "$tmp/result" 2>/dev/null))" >&2
    else
      echo "$paint" >>"$tmp/$kind.paint"
    fi
    sleep_until "$(awk -v a="$t0" 'BEGIN { printf "%.6f", a + 1 }')"
    c=$(cpu_ns "$pid")
    sleep_until "$(awk -v a="$t0" 'BEGIN { printf "%.6f", a + 2 }')"
    if [ -r "/proc/$pid/status" ]; then
      awk -v c="$c" 'BEGIN { printf "%.2f\n", c / 1e6 }' >>"$tmp/$kind.cpu"
      awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" >>"$tmp/$kind.rss"
      libs "$pid" >>"$tmp/$kind.libs"
    else
      # A program that has ended gives no figure; say so rather than skew
      # the medians.
      wait "$pid"
      echo "startup: the $kind run ended within 2 s (status $?)" >&2
    fi
    stop
  done
done

# Idle: each program alone on the display, in turns.
idle_kinds=(nothing floor xclock Calendar Veldari Calendar:1999:12 Veldari:1999:12)
for kind in "${idle_kinds[@]}"; do : >"$tmp/$kind.own" >"$tmp/$kind.withx"; done
for _ in $(seq "$idle_runs"); do
  for kind in "${idle_kinds[@]}"; do
    IFS=: read -r prog year month <<<"$kind"
    if [ "$prog" = nothing ]; then
      sleep 2
    else
      launch "$prog" ${year:+"$year" "$month"}
      sleep 2
    fi
    c0=0 c1=0
    [ -n "$pid" ] && c0=$(cpu_ns "$pid")
    x0=$(cpu_ns "$xvfb_pid")
    sleep "$idle_seconds"
    [ -n "$pid" ] && c1=$(cpu_ns "$pid")
    x1=$(cpu_ns "$xvfb_pid")
    awk -v a="$c0" -v b="$c1" -v s="$idle_seconds" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 / s }' >>"$tmp/$kind.own"
    awk -v a="$c0" -v b="$c1" -v x="$x0" -v y="$x1" -v s="$idle_seconds" \
      'BEGIN { printf "%.3f\n", (b - a + y - x) / 1e6 / s }' >>"$tmp/$kind.withx"
    [ -n "$pid" ] && stop
  done
done

xclock_paint=$(median <"$tmp/xclock.paint")
floor_paint=$(median <"$tmp/floor-fc.paint") floor_cpu=$(median <"$tmp/floor-fc.cpu")
floor_rss=$(median <"$tmp/floor-fc.rss")
printf '%-28s %9s %8s %8s %8s %8s %8s %8s %5s\n' program paint_ms x_floor x_xclock \
  cpu_ms x_floor rss_MiB x_floor libs
for kind in "${kinds[@]}"; do
  p=$(median <"$tmp/$kind.paint") c=$(median <"$tmp/$kind.cpu") r=$(median <"$tmp/$kind.rss")
  printf '%-28s %9s %8s %8s %8s %8s %8s %8s %5s\n' "$kind" "$p" \
    "$(ratio "$p" "$floor_paint")" "$(ratio "$p" "$xclock_paint")" \
    "$c" "$(ratio "$c" "$floor_cpu")" \
    "$(awk -v r="$r" 'BEGIN { if (r == "-") print "-"; else printf "%.1f", r / 1024 }')" \
    "$(ratio "$r" "$floor_rss")" \
    "$(median <"$tmp/$kind.libs")"
done
printf '  paint_ms of each run: '
for kind in "${kinds[@]}"; do printf '%s [%s] ' "$kind" "$(tr '\n' ' ' <"$tmp/$kind.paint" | sed 's/ $//')"; done
echo
echo
xclock_own=$(median <"$tmp/xclock.own") xclock_withx=$(median <"$tmp/xclock.withx")
floor_own=$(median <"$tmp/floor.own") floor_withx=$(median <"$tmp/floor.withx")
printf '%-18s %9s %8s %8s %9s %8s %8s   (idle ms/s, medians of %s x %s s)\n' program own \
  x_floor x_xclock with_X x_floor x_xclock "$idle_runs" "$idle_seconds"
for kind in "${idle_kinds[@]}"; do
  o=$(median <"$tmp/$kind.own") w=$(median <"$tmp/$kind.withx")
  printf '%-18s %9s %8s %8s %9s %8s %8s\n' "${kind//:/ }" "$o" \
    "$(ratio "$o" "$floor_own")" "$(ratio "$o" "$xclock_own")" \
    "$w" "$(ratio "$w" "$floor_withx")" "$(ratio "$w" "$xclock_withx")"
done
