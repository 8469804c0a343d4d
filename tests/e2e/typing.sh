# Text through the X11 server: plain keys, a Compose sequence (a dead key),
# and a start that opens no Compose table until a text field takes the
# keyboard. The keyboard is US international, which has a dead acute of
# its own (xdotool's remapping of a spare key for one races the key).
setxkbmap -layout us -variant intl || { fail "setxkbmap could not set us(intl)"; return; }
trap 'setxkbmap -layout us' RETURN
start_program TextProbe "e2e typing" || return
out=$e2e_out
xdotool search --name "e2e typing" windowfocus --sync 2>/dev/null
xdotool mousemove 150 120 click 1
xdotool type ab
wait_until 3 grep -q '^text ab$' "$out" || fail "typing ab gave: $(tail -3 "$out")"
xdotool key dead_acute e
wait_until 3 grep -q '^text abé$' "$out" || fail "dead acute, e gave: $(cat "$out")"
stop_program

# The calendar types into nothing: no Compose file is read at its start.
trace=$E2E_TMP/typing.$$.strace
XDG_RUNTIME_DIR=$E2E_TMP/typing-run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR strace -f -e trace=openat -o "$trace" "$E2E_BIN/Calendar" >/dev/null 2>&1 &
pid=$!
wait_until 10 window_geometry Calendar >/dev/null || fail "Calendar showed no window under strace"
sleep 0.5
# Stopped through the program itself: strace ends with it.
pkill -P "$pid" -x Calendar 2>/dev/null
wait "$pid" 2>/dev/null
! grep -qi 'compose' "$trace" || fail "Calendar read a Compose table at start: $(grep -i compose "$trace" | head -2)"
