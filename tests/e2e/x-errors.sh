# An X error never ends the program: another client destroys the window of
# a program that keeps drawing into it (each redraw then fails with
# BadDrawable or BadWindow); the program says so on stderr and runs on.
start_program KitWindowProbe "e2e x errors" 300 300 499 449 pulse || return
wait_geometry "e2e x errors" "300 300 200 150"
out=$e2e_out
id=$(xwininfo -name "e2e x errors" | awk '/Window id:/ {print $4}')
# windowclose destroys the window (XDestroyWindow) from xdotool's connection.
xdotool windowclose "$id"
wait_until 3 grep -q "X error" "$out"
grep -q "X error .* ignored" "$out" || fail "no X error reported: $(cat "$out")"
sleep 0.5 # pulses keep failing meanwhile
kill -0 "$e2e_pid" 2>/dev/null || fail "the program ended after an X error: $(cat "$out")"
[ "$(grep -c "X error" "$out")" -le 5 ] || fail "X errors reported without end"
stop_program
