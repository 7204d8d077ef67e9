#!/usr/bin/env bash
# One command at a time, whatever the way in: while F9 runs on a long text in the real window,
# a screen reader's presses of the toolbar's buttons and its edits of the editor are refused over
# the accessibility bus; F9 ends with the whole numbered text and the window goes on answering.
# F9's work is held on its thread (tests/support/HeldThreads.cpp, preloaded) until every request
# is made, so the test does not depend on how long the machine takes to number the text.
# Usage: busy_requests_e2e.sh PATH-TO-Torvane PATH-TO-HeldThreads-MODULE
set -euo pipefail

program=$1
held_thread=$2
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"
# A million lines, as a long command meets them; how long F9 takes on them does not matter.
python3 - "$work/files/big.txt" << 'PYTHON'
import sys
with open(sys.argv[1], "w") as f:
    f.writelines(f"line {i} of a text long enough to take a while\n" for i in range(1000000))
PYTHON

step "requests over the accessibility bus during F9 are refused"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 LANGUAGE= dbus-run-session -- bash -c '
    TORVANE_HELD_THREAD="$4/hold" LD_PRELOAD="$5" "$1" > "$4/torvane.log" 2>&1 & program=$!
    window=$(find_window 30 --onlyvisible --name "^Torvane  ver 1\.0$")
    xdotool windowactivate --sync "$window"
    sleep 0.5
    xdotool key --clearmodifiers F3
    dialog=$(find_window 20 --onlyvisible --name "^Open")
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$3"
    xdotool key Return
    /usr/bin/python3 "$(dirname "$2")/status_line.py" "Всего строк: 1000000" > /dev/null ||
        { echo "the file did not open"; kill $program; exit 1; }
    xdotool windowactivate --sync "$window"
    sleep 0.3
    /usr/bin/python3 "$2" "      1. line 0 of a text" "$4/hold"; result=$?
    kill -0 $program || { echo "the program ended: $(tail -n3 "$4/torvane.log")"; exit 1; }
    kill $program; wait $program; exit $result' _ "$work/bin/Torvane" \
    "$(dirname "$0")/busy_requests.py" "$work/files/big.txt" "$work" "$held_thread" \
    > "$work/atspi.log" 2>&1 \
    || fail "$(grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log")"
grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log" || true
echo "PASS"
