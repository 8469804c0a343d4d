# Helpers for end-to-end cases; scripts/e2e sources this before each case.
# Given: DISPLAY, E2E_WM (none|openbox), E2E_BIN (the build's bin/), E2E_TMP.

# fail MESSAGE: the case fails (after its other checks have run).
e2e_failures=0
fail() {
  echo "  FAIL [$E2E_WM] $*" >&2
  e2e_failures=$((e2e_failures + 1))
}

# start_program NAME ARGS...: runs it in the background until it prints
# "ready" (or 20 s pass); sets e2e_pid.
start_program() {
  local out="$E2E_TMP/$1.$$.out"
  KIT_SERVER=sdl "$E2E_BIN/$1" "${@:2}" >"$out" 2>&1 &
  e2e_pid=$!
  for _ in $(seq 200); do
    grep -q '^ready' "$out" 2>/dev/null && return 0
    if ! kill -0 "$e2e_pid" 2>/dev/null; then
      wait "$e2e_pid"
      fail "$1 ended (status $?) before it was ready: $(cat "$out")"
      e2e_pid=
      return 1
    fi
    sleep 0.1
  done
  fail "$1 did not get ready in 20 s: $(cat "$out")"
  return 1
}

stop_program() {
  [ -n "${e2e_pid:-}" ] && kill "$e2e_pid" 2>/dev/null && wait "$e2e_pid" 2>/dev/null
  e2e_pid=
}

# window_geometry TITLE: prints "X Y W H" of the window's content (xwininfo).
window_geometry() {
  local info
  info=$(xwininfo -name "$1" 2>/dev/null) || return 1
  awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
       /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}' <<<"$info"
}

# wait_geometry TITLE "X Y W H": waits up to 5 s for the window to settle there.
wait_geometry() {
  local got
  for _ in $(seq 50); do
    got=$(window_geometry "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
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
