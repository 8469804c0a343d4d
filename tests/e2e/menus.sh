# Menus on real windows: a click on the title opens the popup under it, a
# click on an item invokes it, hovering opens a submenu, arrows and Enter
# work while it is open, Escape closes it.
start_program MenuProbe || return
out="$E2E_TMP/MenuProbe.$$.out"
place() { awk -v k="$1" -v n="$2" '$1 == k && (n == "" || $2 == n) { print $(NF-1), $NF; exit }' "$out"; }
read -r tx ty <<<"$(place title)"
read -r rx ry <<<"$(place item Red)"
read -r sx sy <<<"$(place item Sub)"
read -r bx by <<<"$(place sub Blue)"
wait_geometry "e2e menus" "300 300 200 150"

# paint_is RRGGBB what: waits up to 3 s for the window's view to show it.
paint_is() {
  for _ in $(seq 30); do
    screenshot
    [ "$(pixel 480 430)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "view is $(pixel 480 430), expected $1 ($2)"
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
sleep 0.3
screenshot
[ "$(pixel "$rx" "$ry")" = 00FF00 ] && fail "the menu did not open over the view"
xdotool key Escape
paint_is 00FF00 "Escape invokes nothing"
for _ in $(seq 30); do
  screenshot
  [ "$(pixel "$rx" "$ry")" = 00FF00 ] && break
  sleep 0.1
done
expect_pixel "$rx" "$ry" 00FF00 "(Escape closed the menu)"
stop_program
