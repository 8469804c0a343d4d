#!/usr/bin/env bash
# system-headers-fixture.sh CHECK FIXTURE: CHECK must fail on the fixture
# and name exactly its bad files.
set -uo pipefail
check=$1 fixture=$2
expected=$'display/UsesXcb.cpp\nplatform/app/UsesXkb.cpp\nplatform/interface/UsesFontconfig.h'
if output=$("$check" "$fixture" 2>&1); then
  echo "the check passed a tree with bad includes" >&2
  exit 1
fi
named=$(grep -v ':$' <<<"$output")
if [ "$named" != "$expected" ]; then
  printf 'named:\n%s\nexpected:\n%s\n' "$named" "$expected" >&2
  exit 1
fi
echo "the check names the fixture's three bad includes and no other file"
