#!/usr/bin/env bash
# A screen reader's view of the real window, over the accessibility bus: the editor's text a
# pasted file put in (with characters beyond the Basic Multilingual Plane, so that offsets count
# UTF-16 units), a character typed, and the event that tells of it; the events of the commands
# that replace the whole text and of the keys that select; where the editor shows its caret's line
# and its scroll bar, and its text's size under Ctrl and the wheel; and the help window, its text
# and its links, by keyboard.
# Usage: screen_reader_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/opener"
cp "$program" "$work/bin/Torvane"

# Runs the program on an accessibility bus of its own, then the reader script $1 with the other
# arguments; the script's output becomes the failure's message.
read_over_the_bus() {
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 LANGUAGE= dbus-run-session -- bash -c '
        "$1" > /dev/null 2>&1 & program=$!
        window=$(find_window 30 --onlyvisible --name "^Torvane  ver 1\.0$")
        xdotool windowactivate --sync "$window"
        sleep 0.5
        shift
        "$@"; result=$?
        kill $program; wait $program; exit $result' _ "$work/bin/Torvane" "$@" \
        > "$work/atspi.log" 2>&1 || fail "$(grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log")"
}

step "the editor read over the accessibility bus"
text=$'first line\nвторая строка 😀 end\n\tthird'
printf '%s' "$text" > "$work/expected.txt"
read_over_the_bus bash -c 'printf "%s" "$1" | xclip -selection clipboard -i
    xdotool key --clearmodifiers F6
    /usr/bin/python3 "$2" "$3"' _ "$text" "$here/editor_reader.py" "$work/expected.txt"

step "the commands that replace the text and the keys that select are told"
printf 'opened\nfrom a file 😀\n' > "$work/opened.txt"
read_over_the_bus /usr/bin/python3 "$here/editor_events.py" "$work/opened.txt"

step "the caret's line stays in view when the scroll bar comes; the bar goes; no zoom"
read_over_the_bus /usr/bin/python3 "$here/editor_view.py"

step "the help window's text and links by keyboard"
# The desktop's opener, in its place for this run: it notes each target it is handed.
cat > "$work/opener/xdg-open" << OPENER
#!/bin/sh
printf '%s\n' "\$*" >> "$work/opened-targets"
OPENER
chmod +x "$work/opener/xdg-open"
PATH="$work/opener:$PATH" read_over_the_bus /usr/bin/python3 "$here/help_reader.py" \
    "$work/opened-targets"
echo "PASS"
