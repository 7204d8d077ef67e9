#!/usr/bin/env bash
# Starts the real program in a virtual X display with a window manager over settings files whose
# window bounds are hostile, and checks for each that the main window is mapped, lies within the
# screen and closes with Alt+F4, and that the program reported no undefined behaviour.
# Usage: hostile_settings_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
screen_width=1280
screen_height=1024
start_display "${screen_width}x${screen_height}"

# The settings file lives beside the executable, so the program runs from a folder of its own.
mkdir -p "$work/bin"
cp "$program" "$work/bin/Torvane"
ini="$work/bin/Torvane.ini"

check_start() {
    local name=$1 bounds=$2
    step "$name: $(printf '%s' "$bounds" | tr '\n' ' ')"
    printf '[Option]\r\n%s\r\n' "$(printf '%s' "$bounds" | sed 's/$/\r/' | sed '$ s/\r$//')" \
        > "$ini"
    LC_ALL=C.UTF-8 "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    local window
    window=$(find_window 30 --onlyvisible --name '^Torvane  ver 1\.0$') || fail "$name: the main window was never mapped"
    local info X Y WIDTH HEIGHT
    info=$(xwininfo -id "$window")
    grep -q 'Map State: IsViewable' <<< "$info" || fail "$name: the window is not viewable"
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<< "$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<< "$info")
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $screen_width ] \
        && [ $((Y + HEIGHT)) -le $screen_height ] \
        || fail "$name: window at ${X},${Y} size ${WIDTH}x${HEIGHT} is not within the screen"
    [ "$WIDTH" -ge 402 ] && [ "$HEIGHT" -ge 26 ] \
        || fail "$name: window of ${WIDTH}x${HEIGHT} is smaller than its toolbar"
    xdotool windowactivate --sync "$window"
    sleep 0.3
    xdotool key --clearmodifiers alt+F4
    wait_gone "$pid" || fail "$name: Alt+F4 did not close the program"
    if grep -q 'runtime error' "$work/torvane.log"; then
        cat "$work/torvane.log" >&2
        fail "$name: undefined behaviour reported"
    fi
    grep -q '^Height=' "$ini" || fail "$name: the settings were not written back"
}

check_start "zero height" "Height=0"
check_start "negative height" "Height=-500"
check_start "lowest height" "Height=-2147483648"
check_start "highest width and height" $'Width=2147483647\nHeight=2147483647'
check_start "highest place" $'Left=2147483647\nTop=2147483647'
check_start "every value at an end" \
    $'Left=2147483647\nTop=-2147483648\nWidth=-2147483648\nHeight=2147483647'

echo "hostile settings end-to-end: all starts passed"
