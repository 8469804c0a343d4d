# What a desktop user expects of menus and boxes: an open menu closes on a
# click outside the program, a menu too tall for the screen stays on it and
# scrolls, the about box leaves its window drawing and closes on Escape,
# and the year/month dialog belongs to the calendar it serves.
source tests/e2e/calendar.bash
program=Calendar
rm -rf "$E2E_TMP/run" "$E2E_TMP/data"
mkdir -p "$E2E_TMP/run" "$E2E_TMP/data"
chmod 700 "$E2E_TMP/run"

# popups: "X Y W H" of every mapped override-redirect window without a
# name: the menus (a window manager's frames are not override-redirect).
popups() {
  local id info
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ && /has no name/ { print $1 }'); do
    info=$(xwininfo -id "$id")
    grep -q 'IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info" &&
      window_geometry -id "$id"
  done
}
menu_open() { screenshot && screen_shows 150 75 DBDBDB; }

# Today's month: the header's clock ticks.
start_calendar "$program" || return

# A click on the desktop, outside every window of the program, closes the
# open menu (the menu holds the pointer while open).
xdotool mousemove $file_x 50 click 1
wait_until 3 menu_open || fail "the File menu did not open"
xdotool mousemove 900 700 click 1
wait_until 3 eval '! menu_open' || fail "a click on the desktop left the menu open"
[ -z "$(popups)" ] || fail "a menu is still mapped: $(popups | tr '\n' ';')"

# The about box: the window goes on drawing behind it (the clock ticks and
# the File menu's picture goes), and Escape closes it.
before=$(named_windows)
choose $file_x 0
wait_until 3 named_windows_are -gt "$before" || fail "About showed no alert"
header_now() { screenshot && convert "$E2E_TMP/screen.png" -crop 196x20+122+62 -depth 8 rgb:- | md5sum; }
first=$(header_now)
ticked() { [ "$(header_now)" != "$first" ]; }
wait_until 4 ticked || fail "the clock stood still while the about box was up"
screenshot
screen_shows 150 75 DBDBDB && fail "the closed File menu stays painted under the about box"
sleep 0.3 # the alert takes the keyboard once it is shown
xdotool key Escape
wait_until 3 named_windows_are = "$before" || fail "Escape did not close the about box"

# The dialog names its calendar as the window it belongs to.
choose $file_x 2
wait_until 3 dialog_shown || fail "the dialog did not open"
calendar_id=$(xdotool search --onlyvisible --name "^$program\$" | head -1)
dialog_id=$(xdotool search --name '^MMYY$' | head -1)
owner=$(xprop -id "$dialog_id" WM_TRANSIENT_FOR 2>/dev/null | awk '{ print $NF }')
[ -n "$owner" ] && [ $((owner)) = "$calendar_id" ] ||
  fail "the dialog is transient for '$owner', not its calendar $calendar_id"
xdotool key Escape
wait_until 3 dialog_unmapped || fail "the dialog stayed after Escape ($dialog_state)"
stop_program

# At three times the density the Month menu is taller than its room on a
# 1024 x 768 screen: it lies on the screen, below its title, and scrolls.
KIT_SCALE=3 XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_DATA_HOME="$E2E_TMP/data" launch "$program" 1999 12
wait_geometry "$program" "360 120 603 543" || { stop_program; return; }
sleep 0.3
xdotool mousemove $((month_x * 3)) $((50 * 3)) click 1
wait_until 3 eval '[ -n "$(popups)" ]' || fail "the Month menu did not open at scale 3"
read -r mx my mw mh <<<"$(popups | head -1)"
[ -n "$mx" ] && ((mx >= 0 && my >= 180 && mx + mw <= 1024 && my + mh <= 768)) ||
  fail "the Month menu at scale 3 is at $mx $my $mw $mh, off the screen or over its title"
# End takes the selection to December, scrolled into view; Enter shows it.
xdotool key End Return
wait_until 3 eval '[ -z "$(popups)" ]' || fail "End, Enter left the menu open"
stop_program
