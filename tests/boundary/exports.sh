#!/usr/bin/env bash
# exports.sh LIBRARY: fails when the library the programs load exports any
# of the test driver (kit::headless), which lives in the test-support
# library (kit_testing) instead.
set -euo pipefail
driver=$(nm -DC --defined-only "$1" | grep -F 'kit::headless::' || true)
if [ -n "$driver" ]; then
  echo "$1 exports the test driver:" >&2
  echo "$driver" >&2
  exit 1
fi
echo "exports: $(nm -D --defined-only "$1" | wc -l) symbols, none of the test driver"
