#!/usr/bin/env bash
# The real window killed (kill -9) or stopped while F2 rewrites a file that has a second name, so
# that the save must write it in place: at every moment one whole version of the file, the old or
# the new, is on disk under a name the user can find, the file itself or its copy beside it; and
# the next open of the file says where the copy is. Each round kills the save at another moment
# of its write; the rounds together print how many moments found the file partly rewritten.
# Usage: save_killed_e2e.sh PATH-TO-Torvane PATH-TO-torvane-number
set -euo pipefail

program=$1
number=$2
source "$(dirname "$0")/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"
files=$work/files
python3 - "$files/old.txt" << 'PYTHON'
import sys
with open(sys.argv[1], "w", newline="") as f:
    f.writelines(f"old line {i} of the file\r\n" for i in range(2500000))
PYTHON
# What the window's F9 with its first options and F2 make of it, as torvane-number makes it.
"$number" --eol crlf "$files/old.txt" > "$files/new.txt"

# A whole version of the file: the old bytes, or the numbered text F9 and F2 make of them.
whole() { cmp -s "$1" "$files/old.txt" || cmp -s "$1" "$files/new.txt"; }

start_program() {
    env LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 60 --onlyvisible --name '^Torvane  ver 1\.0$') || fail "the main window did not appear"
    timeout 20 xdotool windowactivate --sync "$main_window" || fail "the window was not activated"
    sleep 0.3
}

# Runs the dialog titled $1 with the name $2; Return is pressed by the caller.
type_into_dialog() {
    local dialog
    dialog=$(find_window 20 --onlyvisible --name "$1") ||
        fail "the dialog '$1' did not appear"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
}

# The first line the editor holds, copied with the editor's own keys (dropped while a command runs).
first_line() {
    key ctrl+Home shift+End ctrl+c
    timeout 10 xclip -selection clipboard -o 2> /dev/null | head -n1 || true
}

# Opens self.txt and numbers it; waits until the editor holds the numbered text.
open_and_number() {
    key F3
    type_into_dialog '^Open' "$files/self.txt"
    xdotool key Return
    for _ in $(seq 120); do [ "$(first_line)" = "old line 0 of the file" ] && break; sleep 0.25; done
    [ "$(first_line)" = "old line 0 of the file" ] || fail "self.txt was not opened"
    key F9
    for _ in $(seq 120); do [ "$(first_line)" = "      1. old line 0 of the file" ] && break; sleep 0.25; done
    [ "$(first_line)" = "      1. old line 0 of the file" ] || fail "the text was not numbered"
}

step "F2 over a file with a second name, killed or stopped at moments of its write"
torn=0
copies=0
# Each moment is a time after the save's copy of the old content appeared beside the file (the
# first step of a write in place), or, for "before", the dialog's Return itself.
for delay in before 0 0.02 0.05 0.1 0.2 0.35 0.5 0.8; do
    for how in KILL STOP; do
        cp "$files/old.txt" "$files/self.txt"
        rm -f "$files/alias.txt" "$files/self.txt.torvane-backup"
        ln "$files/self.txt" "$files/alias.txt"
        start_program
        open_and_number
        key F2
        type_into_dialog '^Save As$' "$files/self.txt"
        xdotool key Return
        if [ "$delay" != before ]; then
            # A fast save may make and remove its copy between two looks: the moment is then
            # the save's end.
            for _ in $(seq 3000); do
                [ -e "$files/self.txt.torvane-backup" ] && break
                cmp -s "$files/self.txt" "$files/new.txt" && break
                sleep 0.01
            done
            sleep "$delay"
        fi
        kill -s "$how" "$program_pid"
        # A stopped process stands for a machine that lost its power at that moment: what is on
        # disk now is all there is.
        if whole "$files/self.txt"; then
            :
        else
            torn=$((torn + 1))
            [ -f "$files/self.txt.torvane-backup" ] ||
                fail "$how after $delay s: the file is partly rewritten and no copy is beside it"
            cmp -s "$files/self.txt.torvane-backup" "$files/old.txt" ||
                fail "$how after $delay s: the copy beside the file is not the old content"
        fi
        if [ -f "$files/self.txt.torvane-backup" ]; then
            whole "$files/self.txt.torvane-backup" ||
                fail "$how after $delay s: the copy beside the file is not whole"
            copies=$((copies + 1))
        fi
        { kill -9 "$program_pid" && wait "$program_pid"; } 2> /dev/null || true
        [ "$(stat -c %i "$files/self.txt")" = "$(stat -c %i "$files/alias.txt")" ] ||
            fail "$how after $delay s: the file lost its second name"
    done
done
echo "   moments that found the file partly rewritten: $torn; with a copy beside it: $copies"

step "a copy left by a killed save is named when the file is next opened"
cp "$files/old.txt" "$files/self.txt.torvane-backup"
start_program
key F3
type_into_dialog '^Open' "$files/self.txt"
xdotool key Return
# The warning is an error box captioned with the application title: a second such window.
for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Torvane  ver 1\.0$' | wc -l)" -ge 2 ] && break
    sleep 0.2
done
[ "$(xdotool search --onlyvisible --name '^Torvane  ver 1\.0$' | wc -l)" -ge 2 ] ||
    fail "no warning named the copy"
[ -f "$files/self.txt.torvane-backup" ] || fail "the open removed the copy"
echo "PASS"
