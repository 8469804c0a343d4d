# A start sends its first frame once: the window's pixels go out after the
# map, and the map's own expose, made before they were read, asks for no
# second copy. With a window manager the first copy may be lost to the
# reparenting, so there only the pixels are checked. The same with every
# early start-up step turned off (KIT_START_TUNING=off), and with every
# one on, the font thread too (all): another start, the same window.

source tests/e2e/calendar.bash

for program in Calendar Veldari; do
  for tuning in on all off; do
    rm -rf "$E2E_TMP/run" "$E2E_TMP/data"
    mkdir -p "$E2E_TMP/run" "$E2E_TMP/data"
    chmod 700 "$E2E_TMP/run"
    # December 1999: no clock, so nothing else is drawn while it waits.
    KIT_TRACE_START=1 KIT_START_TUNING=$tuning XDG_RUNTIME_DIR="$E2E_TMP/run" \
      XDG_DATA_HOME="$E2E_TMP/data" launch "$program" 1999 12
    wait_geometry "$program" "120 40 201 181" || continue
    wait_cells 0 1 none 0 3 dark 0 6 blue ||
      fail "$program ($tuning): December 1999 not drawn"
    expect_pixel 122 64 80FF80 "(green background, $program, tuning $tuning)"
    sleep 0.3
    grep -q ' first-present$' "$e2e_out" || fail "$program ($tuning): no present traced"
    if [ "$E2E_WM" = none ] && grep -q ' window-exposed$' "$e2e_out"; then
      fail "$program ($tuning): the map's expose sent the first frame again"
    fi
    stop_program
  done
done
