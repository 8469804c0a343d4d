# A window with frame (120, 40)-(320, 220) has its content exactly there
# (201 x 181 pixels), and what it draws is on screen.
start_program KitWindowProbe "e2e frame" 120 40 320 220 || return
wait_geometry "e2e frame" "120 40 201 181"
wait_pixel 120 40 FF0000 320 220 00FF00
expect_pixel 120 40 FF0000 "(red square, top-left corner)"
expect_pixel 129 49 FF0000 "(red square, its far corner)"
expect_pixel 130 50 0000FF "(blue content)"
expect_pixel 320 220 00FF00 "(green square, bottom-right corner)"
expect_pixel 311 211 00FF00 "(green square, its far corner)"
expect_pixel 310 210 0000FF "(blue content)"
stop_program
