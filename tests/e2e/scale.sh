# Both programs at twice the desktop's density: the window, its menus and
# its grid at doubled coordinates, the probes of shell.sh on them; and the
# scale read from the X resources (Xft.dpi) when KIT_SCALE is not set.
k=2
source tests/e2e/calendar.bash

for program in Calendar Veldari; do
  rm -rf "$E2E_TMP/run" "$E2E_TMP/data"
  mkdir -p "$E2E_TMP/run" "$E2E_TMP/data"
  chmod 700 "$E2E_TMP/run"

  # December 1999 starts on a Wednesday.
  KIT_SCALE=2 start_calendar "$program" 1999 12 || continue
  wait_cells 0 1 none 0 3 dark 0 6 blue || fail "$program: December 1999 at scale 2"
  expect_pixel 244 128 80FF80 "(green background, $program)"
  expect_cell 0 3 dark "December 1999"
  expect_cell 0 6 blue "Saturday 4 December 1999"
  # The grid's lines are two pixels wide and sharp: its left edge at
  # x = 124 in points is device 248 and 249, black; 247 and 250 are not.
  expect_pixel 247 250 80FF80 "(left of the grid line)"
  expect_pixel 248 250 000000 "(grid line, first pixel)"
  expect_pixel 249 250 000000 "(grid line, second pixel)"
  expect_pixel 250 250 FFFFFF "(right of the grid line)"

  # Month > March through the doubled menu: 1 March 1999 is a Monday.
  choose $month_x 2
  wait_cells 0 1 dark 1 0 red || fail "$program: Month > March at scale 2"
  # Page Down: April 1999 starts on a Thursday.
  xdotool key Next
  wait_cells 0 3 none 0 4 dark || fail "$program: Page Down at scale 2"

  # File > New: 20 points right and down, 40 pixels.
  choose $file_x 3
  wait_until 3 has_window "280 120 402 362" || fail "$program: no second window at (280, 120): $(calendar_windows | tr '\n' ';')"
  stop_program
done

# A root with no resources (as here) has nothing to parse: a start maps
# none of the parser's libraries; nor, placing its windows on the root,
# RandR's (the year/month dialog, made just after the first window shows,
# included).
xprop -root -remove RESOURCE_MANAGER
rm -rf "$E2E_TMP/run"/*
XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" launch Calendar 1999 12
if wait_geometry Calendar "120 40 201 181"; then
  sleep 0.3
  parser=$(grep -oE 'lib(xcb-xrm|xcb-util|kit-x11resources)\.so' "/proc/$e2e_pid/maps" | sort -u)
  [ -z "$parser" ] || fail "Calendar mapped $(echo $parser) on a root without resources"
  randr=$(grep -oE 'lib(xcb-randr|kit-x11screens)\.so' "/proc/$e2e_pid/maps" | sort -u)
  [ -z "$randr" ] || fail "Calendar mapped $(echo $randr) at its start"
fi
stop_program

# No KIT_SCALE: Xft.dpi 192 in the root's resources doubles the window. The
# property goes again before the next case.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:	192'
rm -rf "$E2E_TMP/run"/*
XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" launch Calendar 1999 12
wait_geometry Calendar "240 80 402 362"
stop_program
xprop -root -remove RESOURCE_MANAGER
