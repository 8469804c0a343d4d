# Helpers for end-to-end cases; scripts/e2e sources this before each case.
# Given: DISPLAY, E2E_WM (none|openbox), E2E_BIN (the build's bin/), E2E_TMP.
# scripts/e2e and the bench scripts also take start_xvfb from here.

# fail MESSAGE: the case fails (after its other checks have run).
e2e_failures=0
fail() {
  echo "  FAIL [$E2E_WM] $*" >&2
  e2e_failures=$((e2e_failures + 1))
}

# wait_until SECONDS CMD...: runs CMD every 0.1 s until it succeeds; status
# 1 once SECONDS (whole) have passed without.
wait_until() {
  local limit=$(($1 * 1000000)) start=${EPOCHREALTIME/[.,]/}
  shift
  until "$@"; do
    ((${EPOCHREALTIME/[.,]/} - start >= limit)) && return 1
    sleep 0.1
  done
}

# launch NAME ARGS...: runs the build's program in the background on the
# X11 server, its output into $e2e_out; sets e2e_pid.
launch() {
  e2e_out="$E2E_TMP/$1.$$.out"
  "$E2E_BIN/$1" "${@:2}" >"$e2e_out" 2>&1 &
  e2e_pid=$!
}

# program_ended: whether the program launched last has ended.
program_ended() {
  ! kill -0 "$e2e_pid" 2>/dev/null
}

ready_or_ended() {
  grep -q '^ready' "$e2e_out" 2>/dev/null || program_ended
}

# start_program NAME ARGS...: launches it and waits until it prints "ready"
# (or 20 s pass).
start_program() {
  launch "$@"
  wait_until 20 ready_or_ended
  grep -q '^ready' "$e2e_out" 2>/dev/null && return 0
  if program_ended; then
    wait "$e2e_pid"
    fail "$1 ended (status $?) before it was ready: $(cat "$e2e_out")"
    e2e_pid=
    return 1
  fi
  fail "$1 did not get ready in 20 s: $(cat "$e2e_out")"
  return 1
}

# start_window NAME TITLE ARGS...: launches NAME with ARGS and waits up to
# 10 s for a window titled TITLE.
start_window() {
  launch "$1" "${@:3}"
  wait_until 10 window_geometry "$2" >/dev/null && return 0
  fail "$1 opened no window '$2': $(cat "$e2e_out")"
  return 1
}

stop_program() {
  [ -n "${e2e_pid:-}" ] && kill "$e2e_pid" 2>/dev/null && wait "$e2e_pid" 2>/dev/null
  e2e_pid=
}

# window_geometry TITLE: prints "X Y W H" of the window's content (xwininfo);
# window_geometry -id ID: the same for the window with that id.
window_geometry() {
  local info
  if [ "$1" = -id ]; then set -- -id "$2"; else set -- -name "$1"; fi
  info=$(xwininfo "$@" 2>/dev/null) || return 1
  # xwininfo gives the corner outside the window's X border; the content
  # starts inside it.
  awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
       /Border width/ {b=$NF}
       /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x + b, y + b, w, h}' <<<"$info"
}

# geometry_is TITLE "X Y W H": whether the window is there; leaves what it
# found in got.
geometry_is() {
  got=$(window_geometry "$1") && [ "$got" = "$2" ]
}

# wait_geometry TITLE "X Y W H": waits up to 5 s for the window to settle there.
wait_geometry() {
  local got
  wait_until 5 geometry_is "$1" "$2" && return 0
  fail "window '$1' is at '$got', expected '$2'"
  return 1
}

# screenshot: the whole screen into $E2E_TMP/screen.png.
screenshot() {
  import -window root "$E2E_TMP/screen.png"
}

# pixel X Y: the screenshot's colour there as RRGGBB.
pixel() {
  convert "$E2E_TMP/screen.png" -crop "1x1+$1+$2" -depth 8 txt:- |
    awk 'NR == 2 { sub("#", "", $3); print substr($3, 1, 6) }'
}

# expect_pixel X Y RRGGBB [what]
expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "${got^^}" = "${3^^}" ] || fail "pixel $1,$2 is $got, expected $3 ${4:-}"
}

# screen_shows X Y RRGGBB [X Y RRGGBB...]: takes a screenshot; whether each
# of those pixels holds its colour.
screen_shows() {
  local got
  screenshot
  while (($#)); do
    got=$(pixel "$1" "$2")
    [ "${got^^}" = "${3^^}" ] || return 1
    shift 3
  done
}

# wait_pixel X Y RRGGBB [X Y RRGGBB...]: waits up to 10 s for the screen to
# show them all; the last screenshot stays for the checks that follow.
wait_pixel() {
  wait_until 10 screen_shows "$@"
}

# start_xvfb DISPLAY [LOG]: starts Xvfb there (its output into LOG), sets
# xvfb_pid and exports DISPLAY; status 1 if it does not answer within 5 s.
start_xvfb() {
  # A display number another Xvfb holds makes ours exit at once while the
  # other answers: the next numbers are tried then.
  local n=${1#:} try
  for try in 1 2 3 4 5 6 7 8; do
    # -noreset: the server would otherwise reset each time its last client
    # goes, between two cases, and refuse the next program meanwhile.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"${2:-/dev/null}" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    if wait_until 5 xwininfo -root >/dev/null 2>&1 && sleep 0.2 && kill -0 "$xvfb_pid" 2>/dev/null; then
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    n=$((n + 1))
  done
  return 1
}
