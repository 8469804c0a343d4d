# Replicants between two programs under a real X server: the calendar of
# each edition dragged by its handle (xdotool) into the Shelf program lands
# there side by side, keeps running there, and comes back when Shelf is
# killed and started again; a malformed drop message sent to Shelf's socket
# is refused and Shelf keeps running.
repl=$E2E_TMP/replicants.$E2E_WM
rm -rf "$repl"
mkdir -p "$repl/run" "$repl/state" "$repl/data"
chmod 700 "$repl/run"
export XDG_RUNTIME_DIR=$repl/run XDG_STATE_HOME=$repl/state XDG_DATA_HOME=$repl/data
repl_pids=()

# repl_start NAME TITLE ARGS...: start_window, keeping every pid to stop.
repl_start() {
  start_window "$@"
  local status=$?
  repl_pids+=("$e2e_pid")
  return $status
}
repl_stop() {
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
# repl_drag X0 Y0 X1 Y1: press, move in steps, release.
repl_drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.05
  done
  xdotool mouseup 1
}

# Shelf's content: (360, 80), 480 x 300. The calendar view: 201 x 161 under
# its window's 20-pixel menu bar; its handle is its bottom-left 8 x 8.
shelf_x=360 shelf_y=80
view_h=161
# Where each replicant's top-left corner goes, in Shelf: side by side.
slots=("10 10" "250 10")
green=80FF80 handle=484848 shelf_bg=D8D8D8

repl_start Shelf Shelf || return
wait_geometry Shelf "$shelf_x $shelf_y 480 300"
shelf_pid=$e2e_pid

slot=0
for program in Calendar Veldari; do
  # Today's month, so that the calendar follows the clock.
  repl_start "$program" "$program" "$(date +%Y)" "$(date +%-m)" || return
  wait_geometry "$program" "120 40 201 181"
  read -r sx sy <<<"${slots[$slot]}"
  # Press the handle 3 pixels in from its left and bottom edges; release
  # where that point must be for the view's corner to land at the slot.
  hx=$((120 + 3)) hy=$((40 + 20 + view_h - 1 - 3))
  tx=$((shelf_x + sx + 3)) ty=$((shelf_y + sy + view_h - 1 - 3))
  repl_drag "$hx" "$hy" "$tx" "$ty"
  left=$((shelf_x + sx)) top=$((shelf_y + sy)) bottom=$((shelf_y + sy + view_h - 1))
  wait_pixel $((left + 100)) $((top + 2)) "$green" ||
    fail "$program: no calendar header in Shelf at $left,$top"
  expect_pixel $((left + 100)) $((top + 2)) "$green" "($program header in Shelf)"
  expect_pixel "$left" "$bottom" "$handle" "($program replicant's own handle)"
  expect_pixel $((left - 2)) $((top + 50)) "$shelf_bg" "(Shelf beside $program)"
  # The program keeps its own calendar.
  expect_pixel $((120 + 100)) $((40 + 21)) "$green" "($program still shows its calendar)"
  repl_stop "$e2e_pid"
  slot=$((slot + 1))
done
# E2E_SHOTS=folder keeps the screen with both replicants for a person to see.
[ -n "${E2E_SHOTS:-}" ] && cp "$E2E_TMP/screen.png" "$E2E_SHOTS/replicants-$E2E_WM.png"

[ -s "$XDG_STATE_HOME/kit/Shelf/replicants" ] || fail "Shelf saved nothing"

# The replicants keep time in Shelf: the header's clock line changes.
clock_line() {
  convert "$E2E_TMP/screen.png" -crop "190x14+$((shelf_x + 12))+$((shelf_y + 14))" -depth 8 rgb:- | md5sum
}
clock_before=$(clock_line)
clock_moved() { screenshot && [ "$(clock_line)" != "$clock_before" ]; }
wait_until 3 clock_moved || fail "the replicant's clock line did not move"

# Killed outright, then started again: both come back where they were.
kill -9 "$shelf_pid"
wait "$shelf_pid" 2>/dev/null
repl_start Shelf Shelf || return
wait_geometry Shelf "$shelf_x $shelf_y 480 300"
shelf_pid=$e2e_pid
for s in "${slots[@]}"; do
  read -r sx sy <<<"$s"
  left=$((shelf_x + sx)) top=$((shelf_y + sy))
  wait_pixel $((left + 100)) $((top + 2)) "$green" ||
    fail "restarted Shelf does not show the calendar at $left,$top"
  expect_pixel "$left" $((top + view_h - 1)) "$handle" "(restored replicant's handle)"
done
grep -q "restored 2 of 2 replicants" "$e2e_out" || fail "Shelf: $(cat "$e2e_out")"

# Bad messages on Shelf's socket are refused; Shelf answers afterwards.
# B_BAD_DATA for bytes that are no frame, B_BAD_VALUE for a frame too large.
for bad in garbage:-2147483636 oversized:-2147483643; do
  reply=$("$E2E_BIN/DropClient" 500 300 "${bad%%:*}")
  [ "$reply" = "status ${bad#*:}" ] || fail "${bad%%:*} drop message: '$reply'"
  kill -0 "$shelf_pid" 2>/dev/null || fail "Shelf died after a ${bad%%:*} message"
done
[ "$("$E2E_BIN/DropClient" 500 300 query)" = found ] || fail "Shelf stopped answering"
screenshot
expect_pixel $((shelf_x + 110)) $((shelf_y + 12)) "$green" "(still shown after bad messages)"

for p in "${repl_pids[@]}"; do repl_stop "$p"; done
e2e_pid=
