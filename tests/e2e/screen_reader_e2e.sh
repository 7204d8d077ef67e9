#!/usr/bin/env bash
# A screen reader's view of the editor in the real window, over the accessibility bus: the text a
# pasted file put in (with characters beyond the Basic Multilingual Plane, so that offsets count
# UTF-16 units), a character typed, and the event that tells of it.
# Usage: screen_reader_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin"
cp "$program" "$work/bin/Torvane"
text=$'first line\nвторая строка 😀 end\n\tthird'
printf '%s' "$text" > "$work/expected.txt"

step "the editor read over the accessibility bus"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 dbus-run-session -- bash -c '
    "$1" > /dev/null 2>&1 & program=$!
    window=$(find_window 30 --name "^Torvane  ver 1\.0$")
    xdotool windowactivate --sync "$window"
    printf "%s" "$3" | xclip -selection clipboard -i
    xdotool key --clearmodifiers F6
    /usr/bin/python3 "$2" "$4"; result=$?
    kill $program; wait $program; exit $result' _ "$work/bin/Torvane" "$(dirname "$0")/editor_reader.py" \
    "$text" "$work/expected.txt" > "$work/atspi.log" 2>&1 \
    || fail "screen reader: $(grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log")"
echo "PASS"
