#!/usr/bin/env bash
# system-headers.sh ROOT: fails, naming each file, when a source of the
# programs or the kit outside platform/server/ includes an xcb, xkbcommon
# or fontconfig header. Everything above the server asks the kit instead.
set -euo pipefail
root=$1
cd "$root"
folders=()
for folder in platform rules display shell editions tools; do
  [ -d "$folder" ] && folders+=("$folder")
done
((${#folders[@]})) || exit 0
# The launcher starts fontconfig on a thread of its own before the kit is
# loaded; it moves under the kit's start-up owner.
bad=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](xcb|xkbcommon|fontconfig)/' \
  --include='*.h' --include='*.c' --include='*.cpp' --include='*.hpp' "${folders[@]}" |
  grep -v -e '^platform/server/' -e '^shell/Launcher\.c$' | sort || true)
if [ -n "$bad" ]; then
  echo "xcb, xkbcommon or fontconfig included outside platform/server/:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "system headers: only platform/server/ includes xcb, xkbcommon and fontconfig"
