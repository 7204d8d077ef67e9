#!/usr/bin/env bash
# The real window with big texts and foreign clipboard content: a long command shows its progress
# and Esc stops it with nothing changed; a paste with an image on the clipboard leaves both the
# clipboard and the editor as they were; a file too big to hold is refused with the error box and
# the window goes on. Prints the time to the first progress and the time to cancel.
# Usage: long_work_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"

now_ms() { date +%s%3N; }

# Waits up to $2 seconds (10 unless given) for a visible window titled $1; prints its id.
wait_window() {
    local id
    for _ in $(seq $((${2:-10} * 20))); do
        id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# True once no visible window is titled $1, within $2 seconds (10 unless given).
wait_no_window() {
    for _ in $(seq $((${2:-10} * 20))); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

start_program() {
    env LC_ALL=C.UTF-8 LANGUAGE= "$@" "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(wait_window '^Torvane  ver 1\.0$' 20) || fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
}

open_file() {
    key F3
    local dialog
    dialog=$(wait_window '^Open' 10) || fail "the open dialog did not appear"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Alt+F4 on the main window; the program ends.
close_program() {
    xdotool windowactivate --sync "$main_window"
    sleep 0.3
    xdotool key alt+F4
    local asked
    asked=$(now_ms)
    for _ in $(seq 600); do
        if ! kill -0 "$program_pid" 2> /dev/null; then
            echo "   closed in $(($(now_ms) - asked)) ms"
            return 0
        fi
        sleep 0.1
    done
    gdb -p "$program_pid" -batch -ex "thread apply all bt 8" > "$work/stuck.txt" 2>&1 || true
    grep -E "^#" "$work/stuck.txt" | head -30 >&2
    fail "the program did not close; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2> /dev/null | tr '\n' '|')"
}

# The first line the editor holds, selected and copied with the editor's own keys, so that a big
# text is not carried through the clipboard whole. The keys are dropped while a command runs: the
# clipboard then keeps what it held.
first_line() {
    key ctrl+Home shift+End ctrl+c
    timeout 10 xclip -selection clipboard -o 2> /dev/null | head -n1 || true
}

step "an image on the clipboard: F6 and Ctrl+V change neither the clipboard nor the editor"
start_program
set_clipboard $'kept\ntext'
key F6
printf '\x89PNG\r\n\x1a\n-not-really-an-image' > "$work/files/picture.png"
xclip -selection clipboard -t image/png -i "$work/files/picture.png"
key F6
key ctrl+v
targets=$(timeout 5 xclip -selection clipboard -o -t TARGETS 2> /dev/null || true)
grep -qx 'image/png' <<< "$targets" || fail "the image left the clipboard: '$targets'"
[ "$(first_line)" = "kept" ] || fail "the editor changed"

step "a long F9 shows its progress, and Esc stops it with the text as it was"
python3 - "$work/files/big.txt" << 'PYTHON'
import sys
with open(sys.argv[1], "w") as f:
    f.writelines(f"line {i} of a text long enough to take a while\n" for i in range(10000000))
PYTHON
open_file "$work/files/big.txt"
# 470 MB: long enough on a fast machine for the progress of F9 to show. The editor is read until
# it holds the new text.
for _ in $(seq 240); do
    [ "$(first_line)" = "line 0 of a text long enough to take a while" ] && break
    sleep 0.5
done
[ "$(first_line)" = "line 0 of a text long enough to take a while" ] || fail "the open did not end"
wait_no_window 'Открытие файла' 60 || fail "the open's progress stayed"
xdotool windowactivate --sync "$main_window"
sleep 0.3
started=$(now_ms)
xdotool key F9
progress=$(wait_window 'Нумерование строк' 60) || fail "no progress was shown for F9"
shown=$(now_ms)
xdotool windowactivate --sync "$progress" 2> /dev/null || true
xdotool key Escape
wait_no_window 'Нумерование строк' 60 || fail "Esc did not stop F9"
stopped=$(now_ms)
echo "   time to the first progress: $((shown - started)) ms; time to cancel: $((stopped - shown)) ms"
[ "$(first_line)" = "line 0 of a text long enough to take a while" ] ||
    fail "the editor changed after the cancel"
kill -0 "$program_pid" || fail "the program ended"

step "a short F9 shows no progress"
xdotool windowactivate --sync "$main_window"
key F4
set_clipboard $'a\nb'
key F6
key F9
xdotool search --onlyvisible --name 'Нумерование строк' > /dev/null 2>&1 &&
    fail "a short text showed a progress dialog"
[ "$(first_line)" = "1. a" ] || fail "the short text was not numbered"
close_program

step "a file too big to hold under an address-space limit is refused and the window goes on"
# The running window's address space may grow by 300 MB: far less than this 200 MB file and the
# document made of it need together.
start_program
address_space=$(awk '/^VmSize:/ { print $2 * 1024 }' "/proc/$program_pid/status")
prlimit --pid "$program_pid" --as=$((address_space + 300 * 1024 * 1024))
set_clipboard $'kept\ntext'
key F6
python3 - "$work/files/huge.txt" << 'PYTHON'
import sys
line = "x" * 163 + "\r\n"
with open(sys.argv[1], "w", newline="") as f:
    for _ in range(1200):
        f.write(line * 1000)
PYTHON
open_file "$work/files/huge.txt"
# The error box is captioned with the application title: a second window of that name.
for _ in $(seq 600); do
    [ "$(xdotool search --onlyvisible --name '^Torvane  ver 1\.0$' | wc -l)" -ge 2 ] && break
    kill -0 "$program_pid" 2> /dev/null || fail "the program ended: $(tail -n3 "$work/torvane.log")"
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name '^Torvane  ver 1\.0$' | wc -l)" -ge 2 ] ||
    fail "no error box appeared"
key Return
kill -0 "$program_pid" 2> /dev/null || fail "the program ended: $(tail -n3 "$work/torvane.log")"
xdotool windowactivate --sync "$main_window"
sleep 0.3
[ "$(first_line)" = "kept" ] || fail "the editor changed"
close_program

echo "long work end-to-end: all steps passed"
