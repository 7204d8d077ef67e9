#!/usr/bin/env bash
# The real window, both processors kept busy by two other loops: an open of a big file and F9 on
# it, each stopped with Esc right away, after 0.3 s and after 1 s. Whenever Esc arrives, the
# editor then holds one whole text, the one from before or the command's whole result, never a
# part, and the program goes on.
# Usage: cancel_load_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"

# Two loops, one for each processor, for the whole test.
for _ in 1 2; do
    (while :; do :; done) &
    pids+=($!)
done

# The big file (LF breaks, a final one), the text it becomes with F9 under the first start's
# options (empty lines numbered, numbers on the right, ". " after them), and the short text typed
# into the editor before each open.
python3 - "$work/files" << 'PYTHON'
import sys
lines = [f"line {i} of the text under load" for i in range(1000000)]
with open(sys.argv[1] + "/big.txt", "w", newline="") as f:
    f.writelines(line + "\n" for line in lines)
width = len(str(len(lines)))
with open(sys.argv[1] + "/numbered.txt", "w", newline="") as f:
    f.writelines(f"{n:>{width}}. {line}\n" for n, line in enumerate(lines, 1))
with open(sys.argv[1] + "/short.txt", "w", newline="") as f:
    f.write("kept")
PYTHON
big=$work/files/big.txt
numbered=$work/files/numbered.txt
short=$work/files/short.txt

env LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
main_window=$(find_window 60 --onlyvisible --name '^Torvane  ver 1\.0$') || fail "the main window did not appear"
timeout 20 xdotool windowactivate --sync "$main_window" || fail "the main window was not activated"

alive() {
    kill -0 "$program_pid" 2> /dev/null ||
        fail "the program ended: $(tail -n3 "$work/torvane.log")"
}

# The editor's whole text, through F5 and the clipboard, into $work/clip. F5 is dropped while a
# command runs, so it is pressed again until the clipboard no longer holds the marker put there
# first.
read_editor() {
    printf 'marker %s' "$RANDOM" > "$work/marker"
    xclip -selection clipboard -i < "$work/marker"
    local deadline=$(($(date +%s) + 180))
    while :; do
        alive
        timeout 10 xdotool windowactivate --sync "$main_window" 2> /dev/null || true
        xdotool key --clearmodifiers F5
        if timeout 120 xclip -selection clipboard -o > "$work/clip" 2> /dev/null &&
            ! cmp -s "$work/clip" "$work/marker"; then
            return 0
        fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "F5 did not copy the editor's text"
        sleep 0.2
    done
}

# Fails unless the editor's text is exactly one of the given files; prints which.
expect_whole() {
    read_editor
    local file
    for file in "$@"; do
        cmp -s "$work/clip" "$file" && { basename "$file"; return 0; }
    done
    fail "the editor holds $(wc -c < "$work/clip") bytes, none of the whole texts $*: $(head -c 80 "$work/clip" | od -c | head -n2)"
}

# The editor holds the short text, typed after F4, whatever it held. Typed rather than pasted:
# a paste would read the clipboard after read_editor had put its marker there.
hold_short() {
    timeout 10 xdotool windowactivate --sync "$main_window" 2> /dev/null || true
    xdotool key --clearmodifiers F4
    xdotool type --delay 20 "$(cat "$short")"
    local held
    held=$(expect_whole "$short" "$big" "$numbered")
    [ "$held" = short.txt ] || fail "F4 and typing left the editor holding $held"
}

# Types $1 into the open dialog and confirms it; returns once the dialog has taken the Return.
answer_open_dialog() {
    xdotool key --clearmodifiers F3
    local dialog
    dialog=$(find_window 60 --onlyvisible --name '^Open$') ||
        fail "the open dialog did not appear"
    timeout 20 xdotool windowactivate --sync "$dialog" || fail "the open dialog was not activated"
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# The editor holds the big file, opened and not cancelled.
hold_big() {
    answer_open_dialog "$big"
    local held
    held=$(expect_whole "$big" "$short" "$numbered")
    [ "$held" = big.txt ] || fail "the open of the big file ended with $held"
}

for delay in 0 0.3 1; do
    step "an open under load, Esc after ${delay} s"
    hold_short
    answer_open_dialog "$big"
    sleep "$delay"
    xdotool key Escape
    echo "   the editor holds $(expect_whole "$short" "$big")"
    alive

    step "F9 under load, Esc after ${delay} s"
    hold_big
    timeout 10 xdotool windowactivate --sync "$main_window" 2> /dev/null || true
    xdotool key --clearmodifiers F9
    sleep "$delay"
    xdotool key Escape
    echo "   the editor holds $(expect_whole "$big" "$numbered")"
    alive
done

step "the window goes on: Alt+F4 closes it"
timeout 10 xdotool windowactivate --sync "$main_window" 2> /dev/null || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 600); do
    kill -0 "$program_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2> /dev/null && fail "Alt+F4 did not close the program"

echo "cancel under load end-to-end: all steps passed"
