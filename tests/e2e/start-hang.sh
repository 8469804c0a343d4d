# A start that never shows a window (a font configuration that never ends
# loading) ends by itself with a message naming the step, and holds no
# single launch meanwhile: a normal start made while it hangs shows its
# window once the hung one is gone, and a start after that is handed to it.

run=$E2E_TMP/run-hang.$$
mkdir -m 0700 "$run"
XDG_RUNTIME_DIR=$run FONTCONFIG_FILE=/dev/zero "$E2E_BIN/Calendar" >"$E2E_TMP/hung.out" 2>&1 &
hung=$!
sleep 1
XDG_RUNTIME_DIR=$run launch Calendar
if wait_until 25 eval '! kill -0 $hung 2>/dev/null'; then
  wait "$hung"
  status=$?
  ((status != 0)) || fail "the hung start ended with status 0"
  grep -q 'font configuration' "$E2E_TMP/hung.out" ||
    fail "the hung start did not name its step: $(cat "$E2E_TMP/hung.out")"
else
  kill "$hung"
  fail "a start with FONTCONFIG_FILE=/dev/zero did not end within 25 s"
fi
# The normal start, waiting meanwhile, now runs as the first copy.
wait_until 10 window_geometry Calendar >/dev/null ||
  fail "the start made during the hang showed no window: $(cat "$e2e_out")"
# And takes a later start: that one opens nothing and ends at once.
XDG_RUNTIME_DIR=$run timeout 10 "$E2E_BIN/Calendar" >"$E2E_TMP/third.out" 2>&1 ||
  fail "a later start did not hand over and end: $(cat "$E2E_TMP/third.out")"
[ "$(xdotool search --onlyvisible --name '^Calendar$' | wc -l)" = 1 ] ||
  fail "a later start opened a window of its own"
rm -rf "$run"
