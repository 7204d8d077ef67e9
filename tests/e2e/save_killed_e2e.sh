#!/usr/bin/env bash
# The real window killed (kill -9) or stopped while F2 rewrites a file that has a second name, so
# that the save must write it in place: at every moment one whole version of the file, the old or
# the new, is on disk under a name the user can find, the file itself or its copy beside it; and
# the next open of the file says where the copy really is, once the write that made it has ended.
# A file of the user's that merely has the copy's name is never named nor changed. Each round
# kills the save at another moment of its write; the rounds together print how many moments found
# the file partly rewritten.
# Usage: save_killed_e2e.sh PATH-TO-Torvane PATH-TO-torvane-number
set -euo pipefail

program=$1
number=$2
source "$(dirname "$0")/virtual_display.sh"
start_display
# A session bus of the test's own, on which the window's accessibility shows the error box's text
# (box_text.py), as a screen reader reads it.
dbus-daemon --session --fork --print-address=7 --print-pid=8 7> "$work/bus.address" 8> "$work/bus.pid"
pids+=($(cat "$work/bus.pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address") QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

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

# The user's state folder, where a copy goes that the file's folder does not take.
state=$work/state
backups=$state/Torvane/backups
mkdir -p "$state"

start_program() {
    env LC_ALL=C.UTF-8 LANGUAGE= XDG_STATE_HOME="$state" "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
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

# True once the editor's first line is one of the arguments, within thirty seconds. Keys reach the
# editor only when no box is up, so that a line read also says that no box was shown.
editor_starts_with() {
    local line
    for _ in $(seq 120); do
        line=$(first_line)
        for wanted in "$@"; do [ "$line" = "$wanted" ] && return 0; done
        sleep 0.25
    done
    return 1
}

open_self() {
    key F3
    type_into_dialog '^Open' "$files/self.txt"
    xdotool key Return
}

# Opens self.txt and numbers it; waits until the editor holds the numbered text.
open_and_number() {
    open_self
    editor_starts_with "old line 0 of the file" || fail "self.txt was not opened"
    key F9
    editor_starts_with "      1. old line 0 of the file" || fail "the text was not numbered"
}

# Saves the editor's text as self.txt with F2.
save_self() {
    key F2
    type_into_dialog '^Save As$' "$files/self.txt"
    xdotool key Return
}

titled_windows() { xdotool search --onlyvisible --name '^Torvane  ver 1\.0$' 2> /dev/null | wc -l; }

# Fails unless the main window is the only one shown: no box named a copy.
expect_no_box() {
    [ "$(titled_windows)" -eq 1 ] || fail "$1: a box was shown"
}

# Waits for the error box, which is captioned with the application title too, and fails unless its
# text names $2 as the copy of self.txt; then closes it.
expect_box_naming() {
    local text
    for _ in $(seq 100); do [ "$(titled_windows)" -ge 2 ] && break; sleep 0.2; done
    [ "$(titled_windows)" -ge 2 ] || fail "$1: no box named the copy"
    text=$(/usr/bin/python3 "$(dirname "$0")/box_text.py")
    case "$text" in
    *"An earlier write to $files/self.txt did not finish: what the file held before it is kept in $2."*) ;;
    *) fail "$1: the box says: $text" ;;
    esac
    key Return
}

# Starts the window, opens self.txt (which has a second name), numbers it and saves it with F2,
# and kills the window with kill -9 once the save's copy (the file named $1, which may be a
# pattern) is on disk: the copy stays with the file partly rewritten or still old. A save too fast
# to be caught is tried again.
kill_save_once_copied() {
    local copy
    for _ in 1 2 3; do
        cp "$files/old.txt" "$files/self.txt"
        start_program
        open_and_number
        save_self
        for _ in $(seq 3000); do
            copy=$(compgen -G "$1" | head -n1 || true)
            [ -n "$copy" ] && break
            cmp -s "$files/self.txt" "$files/new.txt" && break
            sleep 0.01
        done
        { kill -s KILL "$program_pid" && wait "$program_pid"; } 2> /dev/null || true
        copy=$(compgen -G "$1" | head -n1 || true)
        [ -n "$copy" ] && return 0
    done
    fail "the save could not be killed while its copy was on disk"
}

step "F2 over a file with a second name, killed or stopped at moments of its write"
torn=0
copies=0
# Each moment is a time after the save's copy of the old content appeared beside the file (the
# first step of a write in place), or, for "before", the dialog's Return itself.
for delay in before 0 0.02 0.05 0.1 0.2 0.35 0.5 0.8; do
    for how in KILL STOP; do
        cp "$files/old.txt" "$files/self.txt"
        rm -f "$files/alias.txt" "$files/self.txt.torvane-backup" "$files/.self.txt.torvane-record"
        ln "$files/self.txt" "$files/alias.txt"
        start_program
        open_and_number
        save_self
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

step "a copy left by a killed save is named when the file is next opened, and stays"
rm -f "$files/self.txt.torvane-backup" "$files/.self.txt.torvane-record"
kill_save_once_copied "$files/self.txt.torvane-backup"
start_program
open_self
expect_box_naming "open after a killed save" "$files/self.txt.torvane-backup"
cmp -s "$files/self.txt.torvane-backup" "$files/old.txt" || fail "the open changed the copy"

step "a file of the user's that has the copy's name is neither named nor changed"
rm -f "$files/self.txt.torvane-backup" "$files/.self.txt.torvane-record"
printf 'mine\n' > "$files/self.txt.torvane-backup"
cp "$files/old.txt" "$files/self.txt"
{ kill -9 "$program_pid" && wait "$program_pid"; } 2> /dev/null || true
start_program
open_and_number
expect_no_box "open"
save_self
for _ in $(seq 600); do cmp -s "$files/self.txt" "$files/new.txt" && break; sleep 0.1; done
cmp -s "$files/self.txt" "$files/new.txt" || fail "F2 did not write the file"
editor_starts_with "      1. old line 0 of the file" || fail "a box was shown after F2"
expect_no_box "F2"
[ "$(cat "$files/self.txt.torvane-backup")" = mine ] || fail "the user's file was changed"
[ -z "$(ls -A "$backups" 2> /dev/null)" ] || fail "the save left a copy: $(ls -A "$backups")"
{ kill -9 "$program_pid" && wait "$program_pid"; } 2> /dev/null || true

step "where a file of the user's has the name, the copy of a killed save is named in the state folder"
kill_save_once_copied "$backups/self.txt-*.torvane-backup"
copy=$(compgen -G "$backups/self.txt-*.torvane-backup" | head -n1)
cmp -s "$copy" "$files/old.txt" || fail "the copy in the state folder is not the old content"
start_program
open_self
expect_box_naming "open after a killed save" "$copy"
[ "$(cat "$files/self.txt.torvane-backup")" = mine ] || fail "the user's file was changed"
{ kill -9 "$program_pid" && wait "$program_pid"; } 2> /dev/null || true
rm -f "$files/self.txt.torvane-backup" "$backups"/* "$backups"/.[!.]*

step "the copy of a write still running is not named; once it is killed, it is"
# torvane-number writes self.txt in place (it has a second name) and is stopped while its copy is
# beside the file.
for _ in 1 2 3; do
    cp "$files/old.txt" "$files/self.txt"
    "$number" --eol crlf "$files/old.txt" --output "$files/self.txt" &
    writer=$!
    pids+=($writer)
    for _ in $(seq 3000); do
        [ -e "$files/self.txt.torvane-backup" ] && break
        kill -0 "$writer" 2> /dev/null || break
        sleep 0.01
    done
    kill -s STOP "$writer" 2> /dev/null || true
    [ -e "$files/self.txt.torvane-backup" ] && break
    { kill -9 "$writer" && wait "$writer"; } 2> /dev/null || true
done
[ -e "$files/self.txt.torvane-backup" ] || fail "the write could not be stopped while its copy was on disk"
start_program
open_self
editor_starts_with "old line 0 of the file" "      1. old line 0 of the file" ||
    fail "the open of a file being written named its copy"
expect_no_box "open while the write runs"
{ kill -9 "$writer" && wait "$writer"; } 2> /dev/null || true
open_self
expect_box_naming "open once the write was killed" "$files/self.txt.torvane-backup"
echo "PASS"
