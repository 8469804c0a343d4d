# The window's icon reaches the X server in every size window lists pick
# from (16, 32, 48 and 64 pixels), in one _NET_WM_ICON.
icon_sizes() {
  local id
  id=$(xwininfo -name "$1" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_ICON 2>/dev/null |
    sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)):.*/\1x\2/p' | tr '\n' ' '
}
for program in Calendar Veldari; do
  start_window "$program" "$program" || continue
  wait_until 5 test "$(icon_sizes "$program")" = "16x16 32x32 48x48 64x64 " ||
    fail "$program's window icon comes in: $(icon_sizes "$program")"
  stop_program
done
