#!/usr/bin/env bash
# Bootstrap's package detection and installation, against stub dpkg-query,
# apt-cache, apt-get, sudo and id on PATH: no root, no real package touched.
# PackagesTest.sh SOURCE_DIR
set -uo pipefail
source "$1/scripts/lib/packages.bash"
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
export PATH="$stubs:$PATH" STUB_LOG=$stubs/log
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# dpkg-query answers from $STUB_STATUS ("name abbrev" lines) as the real
# one does: a line per known name, "no packages found" and status 1 for
# any unknown one.
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2
status=0
for p in "$@"; do
  line=$(awk -v p="$p" '$1 == p' <<<"$STUB_STATUS")
  [ -n "$line" ] || { echo "dpkg-query: no packages found matching $p" >&2; status=1; continue; }
  echo "$p ${line#* } "
done
exit $status
STUB
# apt-cache policy: no candidate for the names in $STUB_UNKNOWN.
cat >"$stubs/apt-cache" <<'STUB'
#!/usr/bin/env bash
[[ " $STUB_UNKNOWN " == *" $2 "* ]] && exit 0
printf '%s:\n  Installed: (none)\n  Candidate: 1.0\n' "$2"
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_LOG"
[[ " $* " == *" install "* ]] && exit "${STUB_INSTALL_STATUS:-0}"
exit "${STUB_UPDATE_STATUS:-0}"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $1" >>"$STUB_LOG"
exec "$@"
STUB
cat >"$stubs/id" <<'STUB'
#!/usr/bin/env bash
echo "${STUB_UID:-1000}"
STUB
chmod +x "$stubs"/*

# name | dpkg's state of a, b.c, d (empty: unknown to dpkg) | missing
while IFS='|' read -r name status want; do
  export STUB_STATUS
  STUB_STATUS=$(tr ',' '\n' <<<"$status")
  got=$(missing_packages a b.c d | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$name: missing '$got', want '$want'"
done <<'CASES'
none known to dpkg||a b.c d 
all installed|a ii,b.c ii,d ii|
some installed|a ii,d ii|b.c 
removed, config left|a ii,b.c rc,d ii|b.c 
unpacked, not configured|a iU,b.c ii,d ii|a 
half installed|a iH,b.c ii,d ii|a 
known but never installed|a un,b.c un,d un|a b.c d 
a dot in a name is no wildcard|a ii,bxc ii,d ii|b.c 
CASES

# install_packages: what it asks apt, and what it says when apt fails.
# name | uid | unknown | update status | install status | want status | want in log | want on stderr
while IFS='|' read -r name uid unknown upd inst want_status want_log want_err; do
  : >"$STUB_LOG"
  err=$(STUB_UID=$uid STUB_UNKNOWN=$unknown STUB_UPDATE_STATUS=$upd STUB_INSTALL_STATUS=$inst \
    install_packages a b 2>&1 >/dev/null)
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, want $want_status"
  grep -qF -- "$want_log" "$STUB_LOG" || fail "$name: apt was not asked '$want_log': $(cat "$STUB_LOG")"
  grep -qF -- "$want_err" <<<"$err" || fail "$name: stderr lacks '$want_err': $err"
done <<'CASES'
as root|0||0|0|0|apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends a b|installing a b
as a user, through sudo|1000||0|0|0|sudo apt-get|installing a b
a name apt does not know|0|b|0|0|1|update|apt knows no package named: b
the mirror fails|0||100|0|1|update|apt-get update failed
the install fails|0||0|100|1|install|apt-get install failed for: a b
CASES
: >"$STUB_LOG"
STUB_UNKNOWN=b install_packages a b >/dev/null 2>&1
grep -q ' install ' "$STUB_LOG" && fail "an unknown name still went to apt-get install"

# The whole script: a package missing and apt failing ends bootstrap with a
# message, never silently (the stamp is kept out of the real tree).
tree=$stubs/tree
mkdir -p "$tree/scripts/lib"
cp "$1/scripts/bootstrap" "$tree/scripts/"
cp "$1/scripts/lib/packages.bash" "$tree/scripts/lib/"
err=$(STUB_STATUS='' STUB_UID=0 STUB_UPDATE_STATUS=100 "$tree/scripts/bootstrap" --no-build 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "bootstrap exited 0 with apt failing"
grep -q 'apt-get update failed' <<<"$err" || fail "bootstrap said nothing of the failure: $err"
[ -e "$tree/build/.packages-build" ] && fail "bootstrap stamped a part it could not install"

((failures == 0)) && echo "PackagesTest: all cases passed"
exit $((failures > 0))
