#!/bin/sh
# CommandLineTest.sh VERSION PROGRAM...: each program answers --help, -h and
# --version on stdout with status 0, and an unknown option with its usage on
# stderr and status 2, before it opens anything (no display is set).
set -u
version=$1
shift
fail() { echo "CommandLineTest: $*" >&2; exit 1; }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for program in "$@"; do
  name=$(basename "$program")
  for option in --help -h; do
    env -u DISPLAY KIT_SERVER=none "$program" "$option" >"$out" 2>"$err"
    [ $? -eq 0 ] || fail "$name $option: status not 0"
    head -n 1 "$out" | grep -q "^Usage: $name" || fail "$name $option: no usage line: $(cat "$out")"
    grep -q -- "--version" "$out" || fail "$name $option: the usage lists no --version"
    [ -s "$err" ] && fail "$name $option: said something on stderr: $(cat "$err")"
  done
  env -u DISPLAY KIT_SERVER=none "$program" --version >"$out" 2>"$err"
  [ $? -eq 0 ] || fail "$name --version: status not 0"
  [ "$(cat "$out")" = "$name $version" ] || fail "$name --version: \"$(cat "$out")\""
  for option in --frobnicate -x --helpme; do
    env -u DISPLAY KIT_SERVER=none "$program" "$option" >"$out" 2>"$err"
    [ $? -eq 2 ] || fail "$name $option: status not 2"
    [ -s "$out" ] && fail "$name $option: said something on stdout"
    grep -q "^Usage: $name" "$err" || fail "$name $option: no usage on stderr"
    grep -q -- "$option" "$err" || fail "$name $option: the note does not name the option"
  done
done
echo "CommandLineTest: ok"
