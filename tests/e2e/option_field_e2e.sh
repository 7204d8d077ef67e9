#!/usr/bin/env bash
# Pastes text of several lines into the real window's option fields, as a user would (Ctrl+V and
# Shift+Insert from the clipboard, the middle button from the mouse selection), and checks that
# each field takes the first line only: the numbers get that prefix and suffix, and the settings
# file stores them.
# Usage: option_field_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

# The settings file lives beside the executable, in the program's folder of its own.
start_window "$program"
ini="$work/bin/Torvane.ini"

# The fields' places in the window: "До номера" (prefix) and "После ном." (suffix).
click_field() {
    xdotool mousemove --window "$main_window" 230 "$1" click "${2:-1}"
    sleep 0.4
}
prefix_field=262
suffix_field=286

step "the text to number"
set_clipboard $'one\ntwo'
key F6

step "Ctrl+V and Shift+Insert into the prefix field"
click_field $prefix_field
set_clipboard $'No\nsecond line'
key ctrl+v
key End
set_clipboard $'.\r\nthird line'
key shift+Insert

step "the middle button's selection paste into the suffix field"
click_field $suffix_field
key End
key BackSpace BackSpace BackSpace
printf -- '-\nrest' | xclip -selection primary -i
click_field $suffix_field 2

step "F9 numbers with the first lines only"
xdotool windowactivate --sync "$main_window"
key F9
key F5
[ "$(clipboard)" = $'No.1-one\nNo.2-two\n.' ] || fail "numbered text: '$(clipboard)'"

step "Torvane.ini stores the first lines only"
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
stored=$(tr -d '\r' < "$ini")
grep -qx 'Befor=No\.' <<< "$stored" || fail "stored prefix: $(grep -A1 '^Befor=' <<< "$stored")"
grep -qx 'After=-' <<< "$stored" || fail "stored suffix: $(grep -A1 '^After=' <<< "$stored")"
grep -q -e second -e third -e rest <<< "$stored" && fail "a second line was stored: $stored"

echo "option field end-to-end: all steps passed"
