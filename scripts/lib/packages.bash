# Package detection and installation for scripts/bootstrap, kept apart so
# that tests can drive it with stub dpkg-query, apt-get and apt-cache.

# missing_packages PACKAGE...: prints, one a line, those of PACKAGE that
# dpkg does not have fully installed. dpkg-query exits 1 when any name is
# unknown to it; that is an answer here, not a failure.
missing_packages() {
  local status
  status=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null) || true
  local p
  for p in "$@"; do
    # Status-Abbrev "ii " is installed and configured; anything else
    # ("un", "rc", "iU", half-installed) still needs apt.
    grep -qx "${p//./\\.} ii *" <<<"$status" || echo "$p"
  done
}

# unknown_packages PACKAGE...: prints those that apt has no candidate for.
unknown_packages() {
  local p policy
  for p in "$@"; do
    policy=$(apt-cache policy "$p" 2>/dev/null) || true
    if [ -z "$policy" ] || grep -q 'Candidate: (none)' <<<"$policy"; then
      echo "$p"
    fi
  done
}

# install_packages PACKAGE...: apt-get update, then installs them, waiting
# for another apt or dpkg to let go of the lock. Says what failed.
install_packages() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "bootstrap: installing $* needs root; run as root or install sudo" >&2
      return 1
    }
    sudo=(sudo)
  fi
  local lock=(-o DPkg::Lock::Timeout=600)
  echo "bootstrap: installing $*" >&2
  "${sudo[@]}" apt-get "${lock[@]}" update || {
    echo "bootstrap: apt-get update failed" >&2
    return 1
  }
  local unknown
  unknown=$(unknown_packages "$@")
  if [ -n "$unknown" ]; then
    echo "bootstrap: apt knows no package named: $(tr '\n' ' ' <<<"$unknown")" >&2
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y \
    --no-install-recommends "$@" || {
    echo "bootstrap: apt-get install failed for: $*" >&2
    return 1
  }
}
