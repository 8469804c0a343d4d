# Clicks reach a window that keeps presenting (ten redraws a second, each
# sent to the X server from the window's own thread): input read off the
# connection by a present still gets handled.
start_program KitWindowProbe "e2e presenting" 300 300 499 449 pulse || return
wait_geometry "e2e presenting" "300 300 200 150"
for x in 330 360 390 420 450; do
  xdotool mousemove "$x" 400 click 1
  sleep 0.15
done
wait_pixel 450 400 FFFF00 330 400 FFFF00
for x in 330 360 390 420 450; do
  expect_pixel "$x" 400 FFFF00 "(click mark at $x)"
done
stop_program
