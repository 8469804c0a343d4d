#!/bin/sh
# StyledEditTest.sh LAUNCHER: the help launcher maps /boot/home to $HOME,
# hands the file to xdg-open, and says nothing when file or editor is missing.
set -eu
launcher=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/bin"
cat > "$root/bin/xdg-open" <<EOS
#!/bin/sh
echo "\$@" > "$root/opened.tmp" && mv "$root/opened.tmp" "$root/opened"
EOS
chmod +x "$root/bin/xdg-open"
echo "help" > "$root/home/CalendarHelp"
fail() { echo "StyledEditTest: $*" >&2; exit 1; }

# Opens the mapped file.
HOME="$root/home" PATH="$root/bin:/usr/bin:/bin" "$launcher" /boot/home/CalendarHelp
for _ in $(seq 1 500); do [ -f "$root/opened" ] && break; sleep 0.01; done
[ "$(cat "$root/opened" 2>/dev/null)" = "$root/home/CalendarHelp" ] || fail "did not open the mapped file"

# A missing file: nothing opened, nothing said, status 0.
rm -f "$root/opened"
out=$(HOME="$root/home" PATH="$root/bin:/usr/bin:/bin" "$launcher" /boot/home/VeldariHelp 2>&1)
[ -z "$out" ] || fail "said something for a missing file: $out"
sleep 0.2
[ ! -f "$root/opened" ] || fail "opened a missing file"

# No editor at all: nothing said, status 0.
out=$(HOME="$root/home" PATH="/nonexistent" /bin/sh "$launcher" /boot/home/CalendarHelp 2>&1)
[ -z "$out" ] || fail "said something without an editor: $out"
echo "StyledEditTest: ok"
