# A screen reader's view of both calendars: a private session bus with the
# accessibility bus launched on it (never the user's), the tree read
# through the registry (names, roles, states, extents), the events of a
# month change and a menu walk, the dialog and the about box; and, with
# accessibility off, nothing of it loaded or connected until it is on.
source tests/e2e/calendar.bash
atspi=tests/e2e/atspi
py=/usr/bin/python3
for tool in dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/bootstrap --test installs it)"; return; }
done

bus_dir=$E2E_TMP/a11y.$$
mkdir -p -m 0700 "$bus_dir"
bus_pid='' launcher_pid='' listener_pid=''
a11y_down() {
  [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  listener_pid='' launcher_pid='' bus_pid=''
}
trap a11y_down EXIT
# GSettings in memory: the launcher never reads the user's settings.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork \
  --print-address=1 --print-pid=1 --address="unix:path=$bus_dir/bus")
export DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR=$bus_dir /usr/libexec/at-spi-bus-launcher --launch-immediately \
  >"$bus_dir/launcher.log" 2>&1 &
launcher_pid=$!
a11y_status() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null
}
set_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    "variant:boolean:$1" >/dev/null
}
wait_until 10 a11y_status >/dev/null || { fail "the accessibility bus did not start: $(cat "$bus_dir/launcher.log")"; return; }

tree() { $py -W ignore "$atspi/read-tree.py" "$@" 2>"$bus_dir/read.err"; }
# has LINE-PATTERN WHAT: the last tree holds a line matching the pattern.
has() { grep -qE -- "$1" "$bus_dir/tree" || fail "$program: $2 (no line like '$1')"; }
count_is() {
  local n
  n=$(grep -cE -- "$1" "$bus_dir/tree")
  [ "$n" = "$2" ] || fail "$program: $3: $n lines like '$1', expected $2"
}
listen() {
  : >"$bus_dir/events"
  $py -W ignore "$atspi/listen-events.py" "$program" >"$bus_dir/events" 2>&1 &
  listener_pid=$!
  wait_until 10 grep -q '^listening' "$bus_dir/events" || fail "$program: the event listener did not start"
}
heard() { grep -cE -- "$1" "$bus_dir/events"; }
# The process's mapped libraries and its connections on the accessibility bus.
maps_atk() { grep -iE 'atk|atspi' "/proc/$1/maps" | awk '{print $NF}' | sort -u; }
a11y_address() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' '
}
# a11y_name PID: the process's connection on the accessibility bus.
a11y_name() {
  local address name pid
  address=$(a11y_address)
  for name in $(dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.ListNames | tr -s ' ' '\n' | grep '^:'); do
    pid=$(dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '{print $NF}')
    [ "$pid" = "$1" ] && { echo "$name"; return 0; }
  done
  return 1
}
on_a11y_bus() { a11y_name "$1" >/dev/null; }

# Off: the question asked, nothing loaded or connected; on while running:
# the program appears within about a second; off again, it falls silent.
set_enabled false
program=Calendar
start_calendar Calendar 1999 12 || return
sleep 1
[ -z "$(maps_atk "$e2e_pid")" ] || fail "off: Calendar maps $(maps_atk "$e2e_pid")"
on_a11y_bus "$e2e_pid" && fail "off: Calendar is on the accessibility bus"
tree Calendar --absent --wait 0 || fail "off: Calendar is in the registry"
set_enabled true
tree Calendar --wait 2 >/dev/null || fail "Calendar did not appear within 2 s of accessibility turned on"
[ -z "$(maps_atk "$e2e_pid")" ] || fail "on: Calendar maps $(maps_atk "$e2e_pid")"
grep -q 'libkit-access\.so' "/proc/$e2e_pid/maps" || fail "on: Calendar does not map its bridge, libkit-access.so"
# Turned off again: a month change sends nothing.
listen
set_enabled false
sleep 0.5
xdotool key Next
sleep 0.5
[ "$(heard "^object:")" = 0 ] || fail "off again: Calendar still sends events: $(cat "$bus_dir/events")"
kill "$listener_pid" 2>/dev/null
listener_pid=''
set_enabled true
stop_program
# No session bus at all: nothing of it either, and the program runs.
DBUS_SESSION_BUS_ADDRESS= start_calendar Calendar 1999 12 || return
sleep 1
[ -z "$(maps_atk "$e2e_pid")" ] || fail "no bus: Calendar maps $(maps_atk "$e2e_pid")"
# Nor the kit's own bridge, which is loaded only where a bus may listen.
grep -q 'libkit-access\.so' "/proc/$e2e_pid/maps" && fail "no bus: Calendar maps libkit-access.so"
program_ended && fail "no bus: Calendar ended"
stop_program

# On: both editions as a screen reader reads them.
declare -A first_item=([Calendar]="About Calendar" [Veldari]="Veldari について")
declare -A dialog_item=([Calendar]="Change Year,Month" [Veldari]="年月の変更")
declare -A dialog_name=([Calendar]="MMYY" [Veldari]="年月の変更")
declare -A title=([Calendar]="Dec -  1999" [Veldari]="1999 年 -  12 月")
declare -A month=([Calendar]="December 1999" [Veldari]="1999年12月")
declare -A next_month=([Calendar]="January 2000" [Veldari]="2000年1月")
declare -A last_day=([Calendar]="Friday 31 December 1999" [Veldari]="1999年12月31日 金曜日")
declare -A first_of_next=([Calendar]="Saturday 1 January 2000" [Veldari]="2000年1月1日 土曜日")
declare -A weekend=([Calendar]="Saturday 4 December 1999 \| weekend \|" [Veldari]="1999年12月4日 土曜日 \| 週末 \|")
declare -A holiday_item=([Calendar]="Show Japanese Holidays" [Veldari]="祝日表示")
for program in Calendar Veldari; do
  start_calendar "$program" 1999 12 || continue
  tree "$program" --wait 5 >"$bus_dir/tree" || { fail "$program is not in the registry: $(cat "$bus_dir/read.err")"; stop_program; continue; }
  has "^0 application \| $program \|" "the application"
  has "^1 frame \| $program \|  \| active,[a-z,-]* \| 120 40 201 181 \|" "the frame, active, where it is drawn"
  has "^2 menu bar \|  \|  \| [a-z,-]*showing[a-z,-]* \| 120 40 201 20 \|" "the menu bar, 20 pixels tall"
  has "^3 menu \| ${first_item[$program]%% *}|^3 menu \| (File|ファイル)" "the File menu"
  has "^4 menu item \| ${first_item[$program]} \|  \| enabled," "the about item"
  has "^4 (check )?menu item \| ${holiday_item[$program]} \|" "the holiday item"
  has "^5 check menu item \| [^|]* \|  \| checkable,checked," "a ticked colour"
  has "^3 label \| ${title[$program]} \| .* \| 120 60 201 [0-9]+ \| ${title[$program]} \|" "the header's title as text"
  has "^2 calendar \| ${month[$program]} \| .*focused" "the calendar named by its month, with the focus"
  has "^3 table \| ${month[$program]} \| .*table 6x7$" "the 6 x 7 table"
  count_is "^4 column header \|" 7 "the weekday headings"
  count_is "^4 table cell \| [^ |]" 31 "the named days"
  count_is "^4 table cell \|  \|" 11 "the empty cells"
  has "^4 table cell \| ${last_day[$program]} \|  \| [a-z,-]* \| 261 176 27 19 \| 31 \|" "31 December, where it is drawn"
  has "^4 table cell \| ${weekend[$program]}" "a Saturday told"
  # Holidays are marked by default in Veldari only.
  if [ "$program" = Veldari ]; then
    has "^4 table cell \| 1999年12月23日 木曜日 \| 祝日" "the Emperor's Birthday told as a holiday"
  else
    has "^4 table cell \| Thursday 23 December 1999 \|  \|" "no holiday marked with marking off"
  fi
  # Paths no node has, or had: errors, and the program reads on.
  name=$(a11y_name "$e2e_pid")
  window_path=$(dbus-send --bus="$(a11y_address)" --print-reply=literal --dest="$name" \
    /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildAtIndex int32:0 | grep -o '/org/a11y/atspi/accessible/[0-9a-f_]*')
  [[ $window_path == /org/a11y/atspi/accessible/*_0_0 ]] || fail "$program: its window's path is '$window_path'"
  for path in /org/a11y/atspi/accessible/1_0_0 /org/a11y/atspi/accessible/ffffffffffff_10_2 \
    /org/a11y/atspi/accessible/x /org/a11y/atspi/accessible/1_2 "${window_path%_0_0}_8_0" \
    "${window_path%_0_0}_0_-99" /org/a11y/atspi/accessible /org/a11y/atspi/accessible/root/a; do
    dbus-send --bus="$(a11y_address)" --print-reply --dest="$name" "$path" \
      org.a11y.atspi.Accessible.GetRole >/dev/null 2>&1 && fail "$program: $path answered"
    dbus-send --bus="$(a11y_address)" --print-reply --dest="$name" "$path" \
      org.a11y.atspi.Action.DoAction int32:0 >/dev/null 2>&1 && fail "$program: $path did an action"
  done
  program_ended && { fail "$program ended on paths it never gave"; continue; }

  has "^3 push button \| Replicant handle \| .* \| 120 213 8 8 \|  \| drag$" "the replicant handle and its action"

  # Page Down: the table is replaced, and the change announced once.
  listen
  xdotool key Next
  wait_until 3 grep -q "accessible-name" "$bus_dir/events"
  sleep 0.5
  [ "$(heard "^object:property-change:accessible-name \| 0 \| calendar \| .* \| ${next_month[$program]}$")" = 1 ] ||
    fail "$program: Page Down was not announced once: $(cat "$bus_dir/events")"
  [ "$(heard "^object:children-changed:add .* table ${next_month[$program]}$")" = 1 ] ||
    fail "$program: no new table for the new month: $(cat "$bus_dir/events")"
  tree "$program" >"$bus_dir/tree"
  has "^3 table \| ${next_month[$program]} \|" "the table after Page Down"
  has "^4 table cell \| ${first_of_next[$program]} \|" "1 January 2000 after Page Down"

  # A menu walk by keyboard: opened, an item selected and focused, closed.
  : >"$bus_dir/events.walk"
  xdotool key F10
  sleep 0.3
  xdotool key Down
  sleep 0.3
  xdotool key Escape
  sleep 0.5
  [ "$(heard "^object:state-changed:showing \| 1 \| menu \|")" -ge 1 ] || fail "$program: F10 sent no menu opened: $(cat "$bus_dir/events")"
  [ "$(heard "^object:state-changed:focused \| 1 \| menu item \| ${first_item[$program]} \|")" = 1 ] ||
    fail "$program: Down did not focus the first item: $(cat "$bus_dir/events")"
  [ "$(heard "^object:state-changed:showing \| 0 \| menu \|")" -ge 1 ] || fail "$program: Escape sent no menu closed"
  [ "$(heard "^object:state-changed:focused \| 1 \| calendar \|")" -ge 1 ] || fail "$program: the focus did not come back to the calendar"
  # The clock's ticking is never announced.
  [ "$(heard "\| label \|")" = 0 ] || fail "$program: the header was announced: $(cat "$bus_dir/events")"
  kill "$listener_pid" 2>/dev/null
  listener_pid=''

  # The dialog, opened through its item's action.
  tree "$program" --do "${dialog_item[$program]}" || fail "$program: the dialog item has no action"
  sleep 0.8
  tree "$program" >"$bus_dir/tree"
  has "^1 dialog \| ${dialog_name[$program]} \|  \| active," "the dialog"
  has "^4 text \|  \|  \| editable,[a-z,-]*focused,[a-z,-]* \| [0-9 ]+ \| 2000 \[caret 4 sel 0-4\] \|" "the year field, selected"
  has "^4 text \|  \|  \| editable,.* \| 1 \[caret 1\] \|" "the month field"
  has "^3 push button \| OK \|  \| [a-z,-]*is-default" "the default button"
  has "^3 label \| (Year|年) \|" "the year's label"
  # Typing over the selected year: the field's new text and caret heard.
  listen
  xdotool type 2001
  sleep 0.5
  [ "$(heard "^object:text-changed:insert \| 0 \| text \|  \| 2001$")" -ge 1 ] ||
    fail "$program: typing in the year field was not heard: $(cat "$bus_dir/events")"
  [ "$(heard "^object:text-caret-moved \| 4 \| text \|")" -ge 1 ] ||
    fail "$program: the caret's move was not heard: $(cat "$bus_dir/events")"
  kill "$listener_pid" 2>/dev/null
  listener_pid=''
  xdotool key Escape
  sleep 0.5

  # The about box, an alert with its text and button.
  tree "$program" --do "${first_item[$program]}" || fail "$program: the about item has no action"
  sleep 0.8
  tree "$program" >"$bus_dir/tree"
  has "^1 alert \| $program \| $program" "the about box as an alert with its text"
  has "^3 push button \| [^|]+ \|  \| [a-z,-]*is-default" "the about box's button"
  xdotool key Return
  sleep 0.3
  stop_program
done
# Shelf: each replicant reads as the calendar it is, in Shelf's window.
shelf_dir=$E2E_TMP/a11y-shelf.$$
mkdir -p "$shelf_dir/state" "$shelf_dir/data" && mkdir -m 0700 "$shelf_dir/run"
program=Shelf
XDG_RUNTIME_DIR=$shelf_dir/run XDG_STATE_HOME=$shelf_dir/state XDG_DATA_HOME=$shelf_dir/data \
  start_window Shelf Shelf || return
shelf_pid=$e2e_pid
wait_geometry Shelf "360 80 480 300"
XDG_RUNTIME_DIR=$shelf_dir/run XDG_STATE_HOME=$shelf_dir/state XDG_DATA_HOME=$shelf_dir/data \
  start_window Calendar Calendar 1999 12 || return
wait_geometry Calendar "120 40 201 181"
# The handle, 3 pixels in from its corner, to Shelf's (10, 10).
xdotool mousemove 123 217 mousedown 1
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((123 + (373 - 123) * i / 8)) $((217 + (247 - 217) * i / 8))
  sleep 0.05
done
xdotool mouseup 1
wait_pixel 470 92 80FF80 || fail "Shelf: the calendar did not land"
stop_program
e2e_pid=$shelf_pid
tree Shelf --wait 5 >"$bus_dir/tree" || fail "Shelf is not in the registry: $(cat "$bus_dir/read.err")"
has "^1 frame \| Shelf \|" "Shelf's frame"
has "^[0-9] calendar \| December 1999 \| .* \| 370 90 201 161 \|" "the replicant as a calendar where it is drawn"
count_is "^[0-9] table cell \| [^ |]" 31 "the replicant's named days"
has "^[0-9] push button \| Replicant handle \| .* \| menu$" "the replicant's handle and its action in Shelf"
stop_program
a11y_down
