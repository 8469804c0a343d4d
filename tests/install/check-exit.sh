#!/usr/bin/env bash
# check-exit.sh DIR: no shared library in DIR (the private library folder)
# calls exit or _exit: a library reports a fatal condition to the program,
# which decides how to end.
set -uo pipefail
faults=0 checked=0
for library in "$1"/*.so*; do
  [ -f "$library" ] && [ ! -L "$library" ] || continue
  checked=$((checked + 1))
  calls=$(nm -D --undefined-only "$library" | awk '{ sub(/@.*/, "", $2) } $2 == "exit" || $2 == "_exit" { print $2 }')
  [ -z "$calls" ] || { echo "check-exit: $library calls $(echo $calls)" >&2; faults=$((faults + 1)); }
done
((checked > 0)) || { echo "check-exit: no library in $1" >&2; exit 1; }
echo "check-exit: $checked libraries, $faults calling exit"
((faults == 0))
