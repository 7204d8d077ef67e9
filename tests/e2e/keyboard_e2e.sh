#!/usr/bin/env bash
# The editor of the real window as a plain text box of the desktop, by keyboard only, with keys
# through the X server and what the editor holds read back from the clipboard (F5): Ctrl+Tab and
# Ctrl+Shift+Tab leave the editor for the other controls while Tab types a tab, Home goes to the
# line's first column, Insert does not type over, Ctrl+Shift+Z redoes, and Shift+F10 and the menu
# key open the editor's context menu.
# Usage: keyboard_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

start_window "$program"

# The editor's text, as F5 copies it.
editor_is() {
    key F5
    [ "$(clipboard)" = "$1." ] || fail "$2: the editor holds '$(clipboard)', expected '$1'"
}
# A new text, put in with F6; the focus is in the editor at the start.
paste_text() {
    set_clipboard "$1"
    key F6
}

step "Tab types a tab; Ctrl+Tab leaves the editor for the prefix field, Shift+Tab comes back"
paste_text $'a\n\nb'
key ctrl+Home
key Tab
editor_is $'\ta\n\nb' "Tab"
key ctrl+Tab
xdotool type --delay 50 "P"
sleep 0.4
key shift+Tab
editor_is $'\ta\n\nb' "Ctrl+Tab, then a letter"

step "Ctrl+Shift+Tab leaves the editor backwards, for the empty-lines group's choice"
key ctrl+shift+Tab
key Down
xdotool windowactivate --sync "$main_window"
key F9
editor_is $'P1. \ta\n\nP2. b\n' "F9 with the prefix typed and the next choice of empty lines"

step "Home goes to the line's first column; Insert does not switch to typing over"
xdotool mousemove --window "$main_window" 150 120 click 1
sleep 0.4
paste_text '    indented'
key End
key Home
xdotool type --delay 50 "x"
key Insert
xdotool type --delay 50 "y"
sleep 0.4
editor_is 'xy    indented' "Home, a letter, Insert, a letter"

step "Ctrl+Z undoes and Ctrl+Shift+Z redoes"
key ctrl+z
key F5
[ "$(clipboard)" != 'xy    indented.' ] || fail "Ctrl+Z undid nothing"
key ctrl+shift+z
editor_is 'xy    indented' "Ctrl+Z, then Ctrl+Shift+Z"

step "Shift+F10 and the menu key open the context menu, whose last item selects all"
for keys in shift+F10 Menu; do
    paste_text 'one two'
    key ctrl+End
    key "$keys"
    key Up
    key Return
    xdotool type --delay 50 "z"
    sleep 0.4
    editor_is 'z' "$keys, Up and Enter, then a letter"
done

echo "keyboard end-to-end: all steps passed"
