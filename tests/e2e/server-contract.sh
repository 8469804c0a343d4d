# The server's event contract on the X11 backend: the same table of input
# cases the unit test runs headless, here through XTest, and presents
# that must show their pixels again after the server lost them.
out=$E2E_TMP/contract.$$.out
if ! "$E2E_BIN/ServerContractTest" --gtest_filter='*X11*' >"$out" 2>&1; then
  fail "the X11 backend breaks the event contract: $(grep -E 'Failure|Expected|Which is|Value of|trace|lost' "$out" | head -20)"
fi
grep -q '\[  SKIPPED \]' "$out" && fail "the contract cases did not run on X11: $(tail -3 "$out")"
# The clipboard between two connections, through the X server.
if ! "$E2E_BIN/X11ClipboardTest" >"$out" 2>&1; then
  fail "the clipboard does not cross connections: $(grep -E 'Failure|Expected|Which is|Value of|trace' "$out" | head -20)"
fi
grep -q '\[  SKIPPED \]' "$out" && fail "the clipboard cases did not run on X11: $(tail -3 "$out")"
true
