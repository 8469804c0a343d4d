#!/usr/bin/env bash
# check-runpath.sh DIR...: every ELF program and library under the DIRs has
# a library path the loader reads safely and that leads somewhere: no empty
# or relative RUNPATH/RPATH entry (the loader takes those against the
# current folder), each entry an existing folder, and every library the
# file needs found. Prints each fault; exits 1 on any, or if no file with a
# RUNPATH was found at all.
set -uo pipefail
faults=0 checked=0
fault() { echo "check-runpath: $*" >&2; faults=$((faults + 1)); }

while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  dynamic=$(readelf -d "$file" 2>/dev/null) || continue
  [ -n "$dynamic" ] || continue
  origin=$(dirname "$(realpath "$file")")
  while IFS= read -r paths; do
    checked=$((checked + 1))
    # "a::b" and a trailing or leading ":" are empty entries.
    [[ "$paths" == :* || "$paths" == *: || "$paths" == *::* || -z "$paths" ]] &&
      fault "$file: empty entry in [$paths]"
    IFS=: read -ra entries <<<"$paths"
    for entry in "${entries[@]}"; do
      [ -n "$entry" ] || continue
      case "$entry" in
        '$ORIGIN'* | '${ORIGIN}'*) dir=$origin${entry#*ORIGIN}; dir=${dir/\}/} ;;
        /*) dir=$entry ;;
        *) fault "$file: relative entry '$entry'"; continue ;;
      esac
      [ -d "$dir" ] || fault "$file: entry '$entry' is no folder ($dir)"
    done
  done < <(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
  if missing=$(ldd "$file" 2>/dev/null | grep 'not found'); then
    fault "$file: needs what the loader does not find: $missing"
  fi
done < <(find "$@" -type f -print0)

((checked > 0)) || fault "no file with a RUNPATH under $*"
echo "check-runpath: $checked library paths read, $faults faults"
((faults == 0))
