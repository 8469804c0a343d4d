# Shelf --widget: a part of the desktop. Under openbox its window has no
# frame and the states of a desktop widget (read back with xprop); without
# a window manager it is a plain window at its place. Either way it comes
# back where it was moved to, and a right click on its background offers
# Close. Plain Shelf keeps its frame and takes none of those states.
w=$E2E_TMP/widget.$E2E_WM
rm -rf "$w"
mkdir -p "$w/run" "$w/state" "$w/data"
chmod 700 "$w/run"
export XDG_RUNTIME_DIR=$w/run XDG_STATE_HOME=$w/state XDG_DATA_HOME=$w/data

# widget_prop NAME: the Shelf window's property as xprop prints it.
widget_prop() {
  xprop -id "$(xdotool search --onlyvisible --name '^Shelf$' | head -1)" "$1" 2>/dev/null
}

start_window Shelf Shelf --widget || return
wait_geometry Shelf "360 80 480 300"
if [ "$E2E_WM" = openbox ]; then
  states=$(widget_prop _NET_WM_STATE)
  # Openbox keeps "sticky" as the desktop 0xFFFFFFFF, not as a state.
  for s in BELOW SKIP_TASKBAR SKIP_PAGER; do
    [[ $states == *_NET_WM_STATE_$s* ]] || fail "widget: no $s in '$states'"
  done
  [[ $(widget_prop _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_NORMAL* ]] ||
    fail "widget: type $(widget_prop _NET_WM_WINDOW_TYPE)"
  [[ $(widget_prop _NET_WM_DESKTOP) == *4294967295 ]] || fail "widget: $(widget_prop _NET_WM_DESKTOP)"
  [[ $(widget_prop _NET_FRAME_EXTENTS) == *"= 0, 0, 0, 0" ]] ||
    fail "widget: openbox framed it: $(widget_prop _NET_FRAME_EXTENTS)"
fi

# Moved, it comes back there at the next start.
xdotool search --onlyvisible --name '^Shelf$' windowmove 200 150
wait_geometry Shelf "200 150 480 300"
sleep 0.3
stop_program
start_window Shelf Shelf --widget || return
wait_geometry Shelf "200 150 480 300"

# Right click on the background: Close ends it.
xdotool mousemove 300 250 click 3
sleep 0.4
xdotool mousemove 315 260 click 1
wait_until 5 program_ended || fail "widget: Close did not end Shelf"
stop_program

# Plain Shelf: where it always opens, and under openbox with a frame.
start_window Shelf Shelf || return
wait_geometry Shelf "360 80 480 300"
if [ "$E2E_WM" = openbox ]; then
  [[ $(widget_prop _NET_WM_STATE) != *BELOW* ]] || fail "plain Shelf: $(widget_prop _NET_WM_STATE)"
  [[ $(widget_prop _NET_FRAME_EXTENTS) != *"= 0, 0, 0, 0" ]] || fail "plain Shelf has no frame"
fi
stop_program
