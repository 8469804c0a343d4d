# What another X client can send Calendar: huge and endless pastes into
# the year/month dialog, synthetic ConfigureNotify of any size, and a close
# request to the dialog. The window must go on drawing and answering.

source tests/e2e/calendar.bash
program=Calendar
hostile=$E2E_BIN/HostileClient

rss_kib() {
  awk '/^VmRSS/ {print $2}' "/proc/$e2e_pid/status"
}
# open_dialog: File > year/month; whether it shows over the window.
open_dialog() {
  choose $file_x 2
  wait_until 3 dialog_shown && sleep 0.3 # it takes the keyboard once shown
}

start_calendar Calendar 1999 12 || return
window=$(xdotool search --onlyvisible --name '^Calendar$' | head -1)

# Synthetic configures of every kind: the window keeps its size, goes on
# drawing, and its menus still open the dialog.
for geometry in "65535 65535 0 0 0" "0 0 -32768 -32768 65535" "1 1 30000 30000 7"; do
  "$hostile" configure "$window" $geometry
done
sleep 0.3
choose $month_x 2
wait_cells 0 1 dark 1 0 red || fail "the window stopped drawing after synthetic ConfigureNotify"
[ "$(window_geometry Calendar)" = "120 40 201 181" ] ||
  fail "synthetic ConfigureNotify moved or resized the window: $(window_geometry Calendar)"
open_dialog || fail "the dialog did not open after synthetic ConfigureNotify"

# Pastes: 100 MB in INCR pieces, then pieces without end. Memory stays
# near what it was and the dialog answers Escape at once.
before=$(rss_kib)
for amount in 104857600 endless; do
  "$hostile" paste $amount >"$E2E_TMP/paste.out" 2>&1 &
  paster=$!
  wait_until 3 grep -q owning "$E2E_TMP/paste.out" || fail "the pasting client did not start"
  xdotool key ctrl+v
  sleep 2.5 # past the read's own limit
  rss=$(rss_kib)
  ((rss < 100 * 1024)) || fail "a paste of $amount grew Calendar to $rss KiB (from $before)"
  xdotool key Escape
  wait_until 1 dialog_unmapped || fail "the dialog did not answer Escape after a paste of $amount"
  kill "$paster" 2>/dev/null
  wait "$paster" 2>/dev/null
  open_dialog || fail "the dialog did not open again after a paste of $amount"
done
grep -q 'clipboard text over' "$e2e_out" || fail "the dropped paste was not told: $(cat "$e2e_out")"

# A close request to the dialog is Cancel: it goes, the month stays.
xdotool type 1850
"$hostile" delete "$(xdotool search --name '^MMYY$' | head -1)"
wait_until 3 dialog_unmapped || fail "WM_DELETE_WINDOW left the dialog up ($dialog_state)"
wait_cells 0 1 dark 1 0 red || fail "closing the dialog changed the month"
