# The first click reaches the window (and gives it the keyboard, with or
# without a window manager); a key press then reaches its view.
start_program KitWindowProbe "e2e input" 300 300 499 449 || return
wait_geometry "e2e input" "300 300 200 150"
xdotool mousemove 400 380 click 1
xdotool key k
wait_pixel 400 380 FFFF00 325 305 FF00FF
expect_pixel 398 378 FFFF00 "(click mark)"
expect_pixel 402 382 FFFF00 "(click mark)"
expect_pixel 403 383 0000FF "(outside the mark)"
expect_pixel 325 305 FF00FF "(key mark)"
stop_program
