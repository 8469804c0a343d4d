# The screen shrinks under a window (RandR, as when a monitor goes): with
# no window manager the kit brings it back onto the screen, and its menus
# open there. The screen is put back to 1024 x 768 for the other cases.

source tests/e2e/calendar.bash
program=Calendar
start_calendar Calendar 1999 12 || return
if [ "$E2E_WM" = none ]; then
  xdotool search --onlyvisible --name '^Calendar$' | head -1 | xargs -I{} xdotool windowmove {} 900 700
  wait_geometry Calendar "900 700 201 181"
  if "$E2E_BIN/HostileClient" screen 640 480; then
    # Back on the screen, whole: at most 640 - 201 across and 480 - 181 down.
    wait_until 5 geometry_is Calendar "439 299 201 181" ||
      fail "the window stayed off the shrunk screen at '$got'"
    # Its menus open on the screen it is on now: File under its title.
    xdotool mousemove 500 470 click 1
    sleep 0.2
    xdotool mousemove $((439 + 8)) $((299 + 10)) click 1
    wait_pixel 469 334 DBDBDB || fail "the File menu did not open under its title"
    cp "$E2E_TMP/screen.png" "$E2E_TMP/shrunk.png"
    [ "$(convert "$E2E_TMP/screen.png" -format '%w %h' info:)" = "640 480" ] ||
      fail "the screen did not shrink"
    xdotool key Escape
  else
    fail "RandR did not shrink the screen"
  fi
  "$E2E_BIN/HostileClient" screen 1024 768 || fail "RandR did not give the screen its size back"
else
  # A window manager places windows itself; the program goes on.
  "$E2E_BIN/HostileClient" screen 640 480 || fail "RandR did not shrink the screen"
  "$E2E_BIN/HostileClient" screen 1024 768 || fail "RandR did not give the screen its size back"
  sleep 0.5
  program_ended && fail "Calendar ended when the screen changed: $(cat "$e2e_out")"
fi
[ "$(xwininfo -root | awk '/^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print w, h}')" = "1024 768" ] ||
  fail "the screen is not 1024 x 768 again"
