# The calendar's probes, shared by the cases that drive both programs
# (sourced, not a case itself). Points and pixels of the layout at scale 1;
# with k=2 (a program at KIT_SCALE=2) every coordinate doubles.
k=${k:-1}

faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

# start_calendar PROGRAM ARGS...: starts it (own runtime folder, so that no
# other running copy counts for single launch) and waits for its window.
start_calendar() {
  XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" launch "$@"
  wait_geometry "$1" "$((120 * k)) $((40 * k)) $((201 * k)) $((181 * k))" || return 1
  sleep 0.3
  # A first click on the grid: the window takes the pointer and keyboard.
  xdotool mousemove $((220 * k)) $((210 * k)) click 1
  sleep 0.2
}

# choose TITLE_X INDEX [TOP]: clicks a title of the menu bar of the window
# whose content starts at y = TOP (40), then the INDEX-th item of its menu.
choose() {
  local top=${3:-40}
  # The window's own grid first: it becomes the active window again.
  xdotool mousemove $((($1 + 40) * k)) $(((top + 170) * k)) click 1
  sleep 0.2
  xdotool mousemove $(($1 * k)) $(((top + 10) * k)) click 1
  sleep 0.3
  xdotool mousemove $((($1 + 20) * k)) $(((top + 20 + 1 + 20 * $2 + 10) * k)) click 1
  sleep 0.4
}
file_x=128 month_x=181 year_x=229 font_x=272

# ink_in X Y W H: what the area of the last screenshot holds: red, blue,
# dark, yellow or none (first match in that order).
ink_in() {
  convert "$E2E_TMP/screen.png" -crop "${3}x${4}+$1+$2" -depth 8 txt:- | awk '
    NR > 1 { gsub(/[()]/, "", $2); split($2, c, ",")
      if (c[1] > 160 && c[2] < 90 && c[3] < 90) red = 1
      else if (c[3] > 160 && c[1] < 90 && c[2] < 90) blue = 1
      else if (c[1] < 90 && c[2] < 90 && c[3] < 90) dark = 1
      else if (c[1] > 230 && c[2] > 230 && c[3] < 40) yellow = 1 }
    END { print red ? "red" : blue ? "blue" : dark ? "dark" : yellow ? "yellow" : "none" }'
}
# cell_ink ROW COLUMN: the ink of one day cell, inside its lines.
cell_ink() {
  ink_in $(((126 + $2 * 274 / 10) * k)) $(((103 + $1 * 195 / 10) * k)) $((22 * k)) $((14 * k))
}
# cell_fill ROW COLUMN: the colour of a cell's top-left corner (RRGGBB).
cell_fill() {
  pixel $(((127 + $2 * 274 / 10) * k)) $(((102 + $1 * 195 / 10) * k))
}
# calendar_windows: "X Y W H" of each mapped window titled $program.
calendar_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$program\$" 2>/dev/null); do
    window_geometry -id "$id"
  done
}
# has_window "X Y W H": whether one of them is there.
has_window() {
  calendar_windows | grep -q "^$1\$"
}
# named_windows: how many windows are named like a calendar program (its
# own and its alerts); named_windows_are OP N: whether that count OP N.
named_windows() {
  xwininfo -root -tree | grep -c 'Calendar\|Veldari'
}
named_windows_are() {
  [ "$(named_windows)" "$1" "$2" ]
}
dialog_shown() {
  geometry_is MMYY "120 80 176 76"
}
# dialog_unmapped: whether the year/month dialog is hidden; its map state in
# dialog_state.
dialog_unmapped() {
  dialog_state=$(xwininfo -name MMYY | awk '/Map State/ {print $NF}')
  [ "$dialog_state" = IsUnMapped ]
}
expect_cell() {
  local got
  got=$(cell_ink "$1" "$2")
  [ "$got" = "$3" ] || fail "$program: cell $1,$2 holds $got, expected $3 ($4)"
}
# cells_hold ROW COLUMN INK...: takes a screenshot; whether each of those
# cells holds its ink.
cells_hold() {
  screenshot
  while (($#)); do
    [ "$(cell_ink "$1" "$2")" = "$3" ] || return 1
    shift 3
  done
}
# wait_cells ROW COLUMN INK...: waits up to 5 s for the grid to show them;
# the last screenshot stays for the checks that follow.
wait_cells() {
  wait_until 5 cells_hold "$@"
}
