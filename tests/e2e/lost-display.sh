# A display that goes away under a running program (its X server ends): one
# line naming the program and the display, and the program ends by itself
# with status 1, its windows closed in order.
saved_display=$DISPLAY saved_xvfb=$xvfb_pid
for program in Calendar Shelf; do
  if ! start_xvfb ":$((200 + RANDOM % 50))" "$E2E_TMP/lost-display.xvfb.log"; then
    fail "no Xvfb of its own for $program"
    break
  fi
  lost_xvfb=$xvfb_pid lost_display=$DISPLAY
  xvfb_pid=$saved_xvfb
  if start_window "$program" "$program"; then
    kill "$lost_xvfb"
    wait "$lost_xvfb" 2>/dev/null
    wait_until 10 program_ended || fail "$program still runs 10 s after its display went"
    wait "$e2e_pid"
    status=$?
    [ "$status" = 1 ] || fail "$program after its display went: status $status"
    grep -qF "$program: lost the connection to the display \"$lost_display\"" "$e2e_out" ||
      fail "$program after its display went said: $(cat "$e2e_out")"
  else
    kill "$lost_xvfb" 2>/dev/null
  fi
  e2e_pid=
  export DISPLAY=$saved_display
done
