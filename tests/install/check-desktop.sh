#!/usr/bin/env bash
# check-desktop.sh SOURCE_DIR METAINFO_DIR: the desktop entries pass
# desktop-file-validate without an error or a warning and name one main
# category each; the AppStream files pass appstreamcli validate --no-net
# without an error or a warning, launch an entry of ours and show
# screenshots of docs/screenshots.
set -uo pipefail
src=$1 metainfo=$2
faults=0
fault() { echo "check-desktop: $*" >&2; faults=$((faults + 1)); }
main_categories=" AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility "

entries=("$src"/editions/*/*.desktop "$src"/tools/shelf/*.desktop)
((${#entries[@]} == 3)) || fault "expected three desktop entries, found: ${entries[*]}"
for entry in "${entries[@]}"; do
  out=$(desktop-file-validate "$entry" 2>&1) || fault "$entry: desktop-file-validate failed: $out"
  grep -qE 'error:|warning:' <<<"$out" && fault "$entry: $out"
  mains=0
  IFS=';' read -ra categories <<<"$(sed -n 's/^Categories=//p' "$entry")"
  for c in "${categories[@]}"; do
    [[ "$main_categories" == *" $c "* ]] && mains=$((mains + 1))
  done
  ((mains == 1)) || fault "$entry: $mains main categories"
done

files=("$metainfo"/*.metainfo.xml)
((${#files[@]} == 2)) || fault "expected two metainfo files, found: ${files[*]}"
for file in "${files[@]}"; do
  out=$(appstreamcli validate --no-net "$file" 2>&1) || fault "$file: appstreamcli validate failed: $out"
  grep -qE '^(E|W):' <<<"$out" && fault "$file: $out"
  desktop=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
  [ -n "$desktop" ] && ls "$src"/editions/*/"$desktop" >/dev/null 2>&1 ||
    fault "$file: launchable '$desktop' is none of our desktop entries"
  shots=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$file")
  [ -n "$shots" ] || fault "$file: no screenshot"
  for url in $shots; do
    [ -f "$src/docs/screenshots/$(basename "$url")" ] || fault "$file: $url is not in docs/screenshots"
  done
done
echo "check-desktop: ${#entries[@]} entries, ${#files[@]} metainfo files, $faults faults"
((faults == 0))
