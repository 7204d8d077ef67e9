#!/usr/bin/env bash
# Keys through an input method in the real window: Qt's compose input method, the one a plain
# X display offers without a daemon, composes "é" from a dead key and "e", and the editor takes
# the character at the caret, at the end of a text of a million lines without an empty one.
# Usage: input_method_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"
# A compose table of this test's own, so that no installed locale is needed.
printf '<dead_acute> <e> : "é"\n<dead_diaeresis> <o> : "ö"\n' > "$work/Compose"
python3 - "$work/files/big.txt" << 'PYTHON'
import sys
with open(sys.argv[1], "w") as f:
    f.writelines(f"line {i} of a text with no empty line\n" for i in range(1000000))
    f.write("last")
PYTHON

env LC_ALL=C.UTF-8 LANGUAGE= QT_IM_MODULE=compose XCOMPOSEFILE="$work/Compose" \
    "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
main_window=$(find_window 60 --onlyvisible --name '^Torvane  ver 1\.0$') || fail "the main window did not appear"
timeout 20 xdotool windowactivate --sync "$main_window" || fail "the main window was not activated"
sleep 0.5

# The last line the editor holds, selected and copied with the editor's own keys (dropped while a
# command runs: the clipboard then keeps what it held).
last_line() {
    key ctrl+End shift+Home ctrl+c
    timeout 10 xclip -selection clipboard -o 2> /dev/null || true
}

step "a big text opened"
key F3
dialog=$(find_window 20 --onlyvisible --name '^Open') ||
    fail "the open dialog did not appear"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$work/files/big.txt"
xdotool key Return
for _ in $(seq 120); do
    [ "$(last_line)" = "last" ] && break
    sleep 0.5
done
[ "$(last_line)" = "last" ] || fail "the text was not opened: '$(last_line)'"

step "characters composed at the end of the text"
xdotool windowactivate --sync "$main_window"
key ctrl+End
xdotool key --delay 100 dead_acute e space dead_diaeresis o
sleep 0.5
[ "$(last_line)" = "lasté ö" ] || fail "the composed characters did not arrive: '$(last_line)'"
kill -0 "$program_pid" || fail "the program ended: $(tail -n3 "$work/torvane.log")"
echo "PASS"
