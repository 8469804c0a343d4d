#!/usr/bin/env bash
# exports.sh LIBRARY: fails when the library the programs load exports more
# than the public API: any symbol of the kit's internal namespace (kit::,
# its templates over kit:: types included, e.g. a std::function or thread
# state instantiated over them), of an anonymous namespace, or of the test
# driver (kit::headless, which lives in the test-support library instead).
# The kit builds with hidden visibility and marks the public API KIT_EXPORT.
# It fails too when the type information of the public classes is missing:
# replicants' libraries are loaded beside another kit's user, and
# dynamic_cast and exceptions across libraries match types by it.
set -euo pipefail
symbols=$(nm -DC --defined-only "$1")
status=0
internal=$(grep -E 'kit::|\(anonymous namespace\)|headless' <<<"$symbols" || true)
if [ -n "$internal" ]; then
  echo "$1 exports internals:" >&2
  echo "$internal" >&2
  status=1
fi
for needed in "typeinfo for BArchivable" "typeinfo for BView" "vtable for BView" \
    "typeinfo for BWindow"; do
  if ! grep -qE " $needed\$" <<<"$symbols"; then
    echo "$1 does not export $needed" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "exports: $(wc -l <<<"$symbols") symbols, none internal"
exit "$status"
