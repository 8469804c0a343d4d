#!/bin/sh
# FontWarningTest.sh PROGRAM: started where fontconfig knows no font with
# Japanese glyphs, the program says once on stderr which package to install
# and runs on; with the system's fonts (when they have Japanese) it says
# nothing. Either way fontconfig's configuration is read once, though the
# program starts loading it before its libraries are loaded.
set -eu
program=$1
root=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$root"' EXIT
fail() { echo "FontWarningTest: $*" >&2; exit 1; }
mkdir -p "$root/home" "$root/data" "$root/config" "$root/runtime" "$root/fonts"
chmod 700 "$root/runtime"
# Latin fonts only: one folder of them from the system, else none at all.
for dir in /usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/liberation2; do
  [ -d "$dir" ] && { fonts=$dir; break; }
done
cat > "$root/fonts.conf" <<EOS
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>${fonts:-$root/fonts}</dir>
  <cachedir>$root/cache</cachedir>
</fontconfig>
EOS

# run [FONTCONFIG_FILE]: starts the program headless in the temporary
# home, lets it run 2 s, checks it still runs, stops it; stderr in $root/err,
# fontconfig's list of the files it loads in $root/out.
run() {
  env HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_RUNTIME_DIR="$root/runtime" KIT_SERVER=headless ${1:+FONTCONFIG_FILE="$1"} \
    FC_DEBUG=1024 "$program" >"$root/out" 2>"$root/err" &
  pid=$!
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "ended instead of running on: $(cat "$root/err")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

run "$root/fonts.conf"
[ "$(grep -c 'fonts-noto-cjk' "$root/err")" = 1 ] \
  || fail "no single warning naming fonts-noto-cjk: $(cat "$root/err")"
[ "$(wc -l <"$root/err")" = 1 ] || fail "said more than the warning: $(cat "$root/err")"
loads=$(grep -c "Loading config file from $root/fonts.conf\$" "$root/out" || true)
[ "$loads" = 1 ] || fail "read fontconfig's configuration $loads times"

if fc-list :lang=ja family 2>/dev/null | grep -q .; then
  run ""
  ! grep -q 'fonts-noto-cjk' "$root/err" || fail "warned although Japanese fonts are there"
fi
echo "FontWarningTest: passed"
