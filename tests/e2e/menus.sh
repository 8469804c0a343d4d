# Menus on real windows: a click on the title opens the popup under it, a
# click on an item invokes it, hovering opens a submenu, arrows and Enter
# work while it is open, Escape closes it.
start_program MenuProbe || return
place() { awk -v k="$1" -v n="$2" '$1 == k && (n == "" || $2 == n) { print $(NF-1), $NF; exit }' "$e2e_out"; }
read -r tx ty <<<"$(place title)"
read -r rx ry <<<"$(place item Red)"
read -r sx sy <<<"$(place item Sub)"
read -r bx by <<<"$(place sub Blue)"
wait_geometry "e2e menus" "300 300 200 150"

# paint_is RRGGBB what: waits for the window's view to show it.
paint_is() {
  wait_pixel 480 430 "$1" || fail "view is $(pixel 480 430), expected $1 ($2)"
}

xdotool mousemove "$tx" "$ty" click 1
sleep 0.3
xdotool mousemove "$rx" "$ry" click 1
paint_is FF0000 "File > Red"

xdotool mousemove "$tx" "$ty" click 1
sleep 0.3
xdotool mousemove "$sx" "$sy"
sleep 0.3
xdotool mousemove "$bx" "$sy" && xdotool mousemove "$bx" "$by" click 1
paint_is 0000FF "File > Sub > Blue"

xdotool mousemove "$tx" "$ty" click 1
sleep 0.3
xdotool key Down Return
paint_is 00FF00 "File, Down, Enter"

xdotool mousemove "$tx" "$ty" click 1
menu_covers_view() { screenshot && [ "$(pixel "$rx" "$ry")" != 00FF00 ]; }
wait_until 3 menu_covers_view || fail "the menu did not open over the view"
xdotool key Escape
paint_is 00FF00 "Escape invokes nothing"
wait_pixel "$rx" "$ry" 00FF00
expect_pixel "$rx" "$ry" 00FF00 "(Escape closed the menu)"
stop_program
