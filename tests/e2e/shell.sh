# The two programs as a person uses them: menus clicked with xdotool,
# checked by pixel probes of screenshots and by xwininfo. Menus open as
# popups under their titles: items 20 pixels tall below a 1-pixel edge.
# Day cells of a 200 x 180 window at (120, 40): columns 27.4 wide from
# x = 124, rows 19.5 tall from y = 100.

source tests/e2e/calendar.bash

for program in Calendar Veldari; do
  rm -rf "$E2E_TMP/run" "$E2E_TMP/data"
  mkdir -p "$E2E_TMP/run" "$E2E_TMP/data"
  chmod 700 "$E2E_TMP/run"

  # December 1999 starts on a Wednesday: Monday's first cell is empty.
  start_calendar "$program" 1999 12 || continue
  wait_cells 0 1 none 0 3 dark 0 6 blue
  expect_pixel 122 64 80FF80 "(green background, $program)"
  expect_cell 0 1 none "December 1999"
  expect_cell 0 3 dark "December 1999"
  expect_cell 0 6 blue "Saturday 4 December 1999"

  # Month > March: 1 March 1999 is a Monday.
  choose $month_x 2
  wait_cells 0 1 dark 1 0 red
  expect_cell 0 1 dark "March 1999"
  expect_cell 1 0 red "Sunday 7 March 1999"

  # Year > Next: 1 March 2000 is a Wednesday.
  choose $year_x 0
  wait_cells 0 1 none 0 3 dark
  expect_cell 0 1 none "March 2000"
  expect_cell 0 3 dark "March 2000"
  [ "$(window_geometry "$program")" = "120 40 201 181" ] || fail "$program: the window moved or left"

  # The month keys, the window having the keyboard since the first click:
  # Page Down to April 2000 (the 1st a Saturday), Shift+Page Up to April
  # 1999 (a Thursday), Page Up to March 1999 (a Monday), then on to March
  # 2000 again.
  xdotool key Next
  wait_cells 0 3 none 0 6 blue || fail "$program: Page Down did not show April 2000"
  xdotool key shift+Prior
  wait_cells 0 3 none 0 4 dark || fail "$program: Shift+Page Up did not show April 1999"
  xdotool key Prior
  wait_cells 0 0 none 0 1 dark || fail "$program: Page Up did not show March 1999"
  xdotool key Next Prior shift+Next
  wait_cells 0 1 none 0 3 dark || fail "$program: the keys did not come back to March 2000"

  # The wheel over the grid: a notch down is April 2000, one up March again.
  xdotool mousemove 220 150 click 5
  wait_cells 0 3 none 0 6 blue || fail "$program: the wheel down did not show April 2000"
  xdotool click 4
  wait_cells 0 1 none 0 3 dark || fail "$program: the wheel up did not show March 2000"

  # F10 opens the File menu for the keyboard; Escape closes it again.
  # (The File menu's grey shows at 150, 75, over the header.)
  xdotool key F10
  wait_until 3 screen_shows 150 75 DBDBDB || fail "$program: F10 opened no menu"
  xdotool key Escape
  wait_until 3 eval '! screen_shows 150 75 DBDBDB' || fail "$program: Escape left the F10 menu open"

  # A colour: Font > Color > Red.
  xdotool mousemove $font_x 50 click 1
  sleep 0.3
  xdotool mousemove $((font_x + 20)) 71
  sleep 0.4
  # The Color submenu is the popup furthest right.
  color_x=$(xwininfo -root -tree | awk '/has no name.*\+60 +\+/ { split($NF, p, "+"); if (p[2] > x) x = p[2] } END { print x + 0 }')
  xdotool mousemove $((color_x + 30)) $((60 + 1 + 20 + 10)) click 1
  wait_pixel 122 64 FF8080
  expect_pixel 122 64 FF8080 "(red background after Color > Red, $program)"

  # The year/month dialog: over the window, 40 below its top.
  choose $file_x 2
  wait_until 3 dialog_shown || fail "$program: the dialog is not at (120, 80)"
  # It opens with the year selected for typing; Tab selects the month.
  sleep 0.3 # the dialog takes the keyboard once it is shown
  xdotool type 2024
  xdotool key Tab
  xdotool type 2
  xdotool mousemove 247 132 click 1
  wait_cells 0 3 none 0 4 dark
  # February 2024 starts on a Thursday; the 23rd is the Emperor's Birthday.
  expect_cell 0 3 none "February 2024"
  expect_cell 0 4 dark "February 2024"
  wait_until 3 dialog_unmapped || fail "$program: the dialog stayed after OK ($dialog_state)"
  # Escape is Cancel: what was typed is dropped.
  choose $file_x 2
  wait_until 3 dialog_shown || fail "$program: the dialog did not open again"
  sleep 0.3
  xdotool type 1850
  xdotool key Escape
  wait_until 3 dialog_unmapped || fail "$program: the dialog stayed after Escape ($dialog_state)"
  wait_cells 0 3 none 0 4 dark || fail "$program: Escape changed the month"

  # Holidays: Veldari starts with them marked, Calendar without. Monday
  # 12 February 2024 stands in for the Sunday holiday before it.
  if [ "$program" = Veldari ]; then first=red second=dark; else first=dark second=red; fi
  expect_cell 2 1 $first "12 February 2024 before the holiday switch"
  choose $file_x 4
  wait_cells 2 1 $second
  expect_cell 2 1 $second "12 February 2024 after the holiday switch"
  choose $file_x 4
  wait_cells 2 1 $first
  expect_cell 2 1 $first "12 February 2024 after switching back"

  # File > New: the second window 20 right and 20 down.
  choose $file_x 3
  wait_until 3 has_window "140 60 201 181" || fail "$program: no second window at (140, 60): $(calendar_windows | tr '\n' ';')"

  # A second start of the running edition opens nothing and ends.
  expected_windows=$(calendar_windows | grep -c ' 201 181$')
  XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" \
    timeout 10 "$E2E_BIN/$program" >"$E2E_TMP/second.out" 2>&1
  second=$?
  [ $second = 0 ] || fail "$program: a second start ended with $second"
  count=$(calendar_windows | grep -c ' 201 181$')
  [ "$count" = "$expected_windows" ] || fail "$program: $count calendar windows after a second start, expected 2"

  # Under a window manager a second start also brings the running copy
  # forward: the window that came forward last (the new one) takes the
  # focus back from another program.
  if [ "$E2E_WM" = openbox ]; then
    xmessage -geometry +700+400 -title elsewhere elsewhere &
    clock_pid=$!
    wait_until 5 window_geometry elsewhere >/dev/null || fail "$program: no other program's window"
    xdotool search --name '^elsewhere$' windowactivate --sync 2>/dev/null
    active_is_other() {
      [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = elsewhere ]
    }
    wait_until 3 active_is_other || fail "$program: the other program did not take the focus"
    KIT_SERVER=sdl XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" \
      timeout 10 "$E2E_BIN/$program" >"$E2E_TMP/second.out" 2>&1
    active_is_new() {
      [ "$(window_geometry -id "$(xdotool getactivewindow 2>/dev/null)")" = "140 60 201 181" ]
    }
    wait_until 3 active_is_new || fail "$program: a second start left the focus elsewhere"
    kill "$clock_pid" 2>/dev/null
    wait "$clock_pid" 2>/dev/null
  fi

  # About shows the alert; Return presses its OK.
  before=$(named_windows)
  choose $file_x 0
  wait_until 3 named_windows_are -gt "$before" || fail "$program: About showed no alert"
  sleep 0.3 # the alert takes the keyboard once it is shown
  xdotool key Return
  wait_until 3 named_windows_are = "$before" || fail "$program: the alert did not close on Return"

  # Closing both windows ends the program with status 0: Ctrl+W in the
  # second, File > Close in the first.
  xdotool mousemove 240 230 click 1
  sleep 0.2
  xdotool key ctrl+w
  wait_until 3 eval '! has_window "140 60 201 181"' || fail "$program: Ctrl+W did not close the second window"
  choose $file_x 5
  if ! wait_until 5 program_ended; then
    fail "$program: still running after its last window closed"
    stop_program
  else
    wait "$e2e_pid"
    status=$?
    [ $status = 0 ] || fail "$program: ended with status $status"
    e2e_pid=
  fi

  # No arguments, under a fixed clock: today's month, today's cell yellow.
  # NO_FAKE_STAT: with file times moved too, fontconfig takes every cache
  # for stale and rewrites it, and the next program started anywhere
  # rescans all fonts (about 0.3 s).
  rm -rf "$E2E_TMP/run"/*
  LD_PRELOAD=$faketime_lib NO_FAKE_STAT=1 FAKETIME="@2024-02-23 10:00:00" start_calendar "$program" || continue
  wait_cells 0 4 dark
  [ "$(cell_fill 3 5)" = FFFF00 ] || fail "$program: 23 February 2024 is not yellow under faketime ($(cell_fill 3 5))"
  expect_cell 0 4 dark "February 2024 under faketime"
  # Two arguments that are no month: today's month, and one line on stderr.
  stop_program
  LD_PRELOAD=$faketime_lib NO_FAKE_STAT=1 FAKETIME="@2024-02-23 10:00:00" start_calendar "$program" 1999 13 || continue
  wait_cells 0 4 dark
  [ "$(cell_fill 3 5)" = FFFF00 ] || fail "$program: 1999 13 did not give today's month"
  [ "$(wc -l <"$e2e_out")" = 1 ] || fail "$program: expected one line on stderr: $(cat "$e2e_out")"
  stop_program
done
