# A display that cannot be opened: one line naming the program and the
# display, status 1, and nothing left behind that keeps the next start from
# opening its window.
export XDG_RUNTIME_DIR=$E2E_TMP/bad-display-run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
for program in Calendar Veldari; do
  out=$E2E_TMP/bad-display.$$.out
  DISPLAY=:999 timeout 10 "$E2E_BIN/$program" >"$out" 2>&1
  status=$?
  [ "$status" = 1 ] || fail "$program on a display with no server: status $status"
  [ "$(cat "$out")" = "$program: cannot open display \":999\"" ] ||
    fail "$program on a display with no server said: $(cat "$out")"
  env -u DISPLAY timeout 10 "$E2E_BIN/$program" >"$out" 2>&1
  status=$?
  [ "$status" = 1 ] || fail "$program with no DISPLAY: status $status"
  [ "$(cat "$out")" = "$program: cannot open display (DISPLAY is not set)" ] ||
    fail "$program with no DISPLAY said: $(cat "$out")"
done
# The failed starts did not count as the running copy.
start_window Calendar Calendar || return
stop_program
