#!/bin/sh
# StyledEditTest.sh LAUNCHER HELPERS DATA: the help launcher, installed in
# the folder HELPERS of a prefix, opens $HOME/NAME for /boot/home/NAME, else
# the guide in the prefix's data folder DATA, through xdg-open (and with no
# share/doc at all: nothing there is needed); what goes wrong
# (no guide, no xdg-open, xdg-open failing) it says on stderr with its own
# status, and an xdg-open that keeps running counts as opened.
set -u
launcher=$1 helpers=$2 data=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "StyledEditTest: $*" >&2; exit 1; }

# An xdg-open that notes what it opened, then does what $XDG_MODE says.
mkdir -p "$root/tools"
cat > "$root/tools/xdg-open" <<EOS
#!/bin/sh
echo "\$@" > "$root/opened.tmp" && mv "$root/opened.tmp" "$root/opened"
case "\${XDG_MODE:-}" in
  fail) echo "/usr/bin/xdg-open: 882: x-terminal-emulator: not found" >&2; exit 4 ;;
  stay) sleep 10 ;;
esac
exit 0
EOS
chmod +x "$root/tools/xdg-open"

# Two homes of the launcher: an install prefix (the build tree has the same
# layout) and one without the guides.
for layout in install bare; do
  mkdir -p "$root/$layout/$helpers"
  cp "$launcher" "$root/$layout/$helpers/StyledEdit"
done
mkdir -p "$root/install/$data" "$root/home" "$root/empty"
echo installed > "$root/install/$data/CalendarHelp"
echo own > "$root/home/CalendarHelp"

# run LAYOUT HOME PATH [XDG_MODE]: runs the launcher; sets status, said, opened.
run() {
  rm -f "$root/opened"
  said=$(HOME="$2" PATH="$3" XDG_MODE="${4:-}" /bin/sh "$root/$1/$helpers/StyledEdit" \
    /boot/home/CalendarHelp 2>&1)
  status=$?
  opened=$(cat "$root/opened" 2>/dev/null)
}
tools="$root/tools:/usr/bin:/bin"

# layout home expected-file
while read -r layout home expected; do
  run "$layout" "$root/$home" "$tools"
  [ "$status" -eq 0 ] || fail "$layout/$home: status $status: $said"
  [ -z "$said" ] || fail "$layout/$home: said \"$said\""
  [ "$opened" = "$root/$expected" ] || fail "$layout/$home: opened \"$opened\", not $expected"
done <<EOF_CASES
install home home/CalendarHelp
install empty install/$data/CalendarHelp
EOF_CASES

# No guide anywhere: status 2, naming the files it looked for.
run bare "$root/empty" "$tools"
[ "$status" -eq 2 ] || fail "no guide: status $status"
[ -z "$opened" ] || fail "no guide: opened $opened"
case "$said" in
  *"$root/empty/CalendarHelp"*"$root/bare/$data/CalendarHelp"*) ;;
  *) fail "no guide: said \"$said\"" ;;
esac

# No xdg-open: status 3, saying so.
run install "$root/home" "/nonexistent"
[ "$status" -eq 3 ] || fail "no xdg-open: status $status"
case "$said" in *xdg-open*missing*) ;; *) fail "no xdg-open: said \"$said\"" ;; esac

# xdg-open fails: status 4, with its status and its last words.
run install "$root/home" "$tools" fail
[ "$status" -eq 4 ] || fail "xdg-open failing: status $status"
case "$said" in
  *"$root/home/CalendarHelp"*"status 4"*"x-terminal-emulator: not found"*) ;;
  *) fail "xdg-open failing: said \"$said\"" ;;
esac

# An xdg-open still running after a moment (an editor in the foreground)
# counts as opened.
run install "$root/home" "$tools" stay
[ "$status" -eq 0 ] || fail "xdg-open staying: status $status: $said"
[ "$opened" = "$root/home/CalendarHelp" ] || fail "xdg-open staying: opened \"$opened\""
echo "StyledEditTest: ok"
