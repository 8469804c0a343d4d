#!/usr/bin/env bash
# exports.sh LIBRARY: fails when the library the programs load exports more
# than the public API: any symbol of the kit's internal namespace (kit::,
# its templates over kit:: types included, e.g. a std::function or thread
# state instantiated over them), of an anonymous namespace, or of the test
# driver (kit::headless, which lives in the test-support library instead).
# The kit builds with hidden visibility and marks the public API KIT_EXPORT.
set -euo pipefail
symbols=$(nm -DC --defined-only "$1")
internal=$(grep -E 'kit::|\(anonymous namespace\)|headless' <<<"$symbols" || true)
if [ -n "$internal" ]; then
  echo "$1 exports internals:" >&2
  echo "$internal" >&2
  exit 1
fi
echo "exports: $(wc -l <<<"$symbols") symbols, none internal"
