#!/usr/bin/env bash
# Drives the native Windows program under wine in a virtual X display with a window manager, as a
# user would: keys through the X server, the clipboard through xclip, files through the system's
# dialogs, the settings file beside the executable.
# Usage: win32_e2e.sh PATH-TO-Torvane.exe PATH-TO-torvane-number.exe WINE PATH-TO-SENDER.exe
# (the sender is another program that sends the window messages while F9 runs)
# The wine prefix comes from WINEPREFIX (the build's own, made before the tests).
set -euo pipefail

program=$1
numberer=$2
wine=$3
sender=$4
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/wine_desktop.sh"
start_display
start_wine_desktop
export WINEDEBUG=-all LC_ALL=C.UTF-8 LANGUAGE=

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane.exe"
cp "$numberer" "$work/bin/torvane-number.exe"
ini="$work/bin/Torvane.ini"

# wine shows the Unix file system as drive Z:.
windows_name() { printf 'Z:%s' "${1//\//\\}"; }

# True once "$@" succeeds, within twenty seconds: wine answers at its own pace.
eventually() {
    for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
    return 1
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
process_gone() { ! kill -0 "$1" 2> /dev/null; }
title_count() { xdotool search --onlyvisible --name "$1" 2> /dev/null | wc -l; }
# True when exactly $1 windows are shown with the program's title (the main window, an error box).
titled_windows() { [ "$(title_count '^Torvane  ver 1\.0$')" -eq "$1" ]; }

start_program() {
    "$wine" "$work/bin/Torvane.exe" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 60 --onlyvisible --name '^Torvane  ver 1\.0$') ||
        fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    eventually main_window_active || fail "the main window did not become active"
}
main_window_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$main_window" ]; }

# Presses $1 and types a name into the file dialog titled $2 that it opens, and confirms it. The
# key is pressed once more if no dialog has come after a while: a key that reached the window
# before it could take keys is lost, a second press while the dialog is open goes to the dialog.
answer_dialog() {
    local dialog
    key "$1"
    dialog=$(find_window 10 --onlyvisible --name "$2") || {
        main_window_active && key "$1"
        dialog=$(find_window 30 --onlyvisible --name "$2")
    } || fail "the dialog '$2' did not appear"
    shift
    xdotool windowactivate --sync "$dialog"
    xdotool type --delay 20 "$2"
    key Return
    eventually no_window "$1" || fail "the dialog '$1' stayed open"
    xdotool windowactivate --sync "$main_window"
}
no_window() { [ "$(title_count "$1")" -eq 0 ]; }

step "start without a settings file"
start_program

step "Home goes to the first column; Ctrl+Tab leaves the editor for the prefix field, Shift+Tab comes back"
xdotool type --delay 50 '    ab'
key Home
xdotool type --delay 50 'x'
key ctrl+Tab
xdotool type --delay 50 'P'
key shift+Tab
key F9
key F5
eventually clipboard_is $'P1. x    ab\n.' || fail "numbered with the prefix typed: '$(clipboard)'"
# The prefix field again, its text selected as it is entered, emptied; the editor emptied.
key ctrl+Tab
key BackSpace
key shift+Tab
key F4

step "open a file with F3, typing its name"
printf 'Строка один\r\n\r\n  two\r\nthree\r\n' > "$work/files/in.txt"
answer_dialog F3 '^Open$' "$(windows_name "$work/files/in.txt")"
key F5
eventually clipboard_is $'Строка один\n\n  two\nthree\n.' \
    || fail "opened text on the clipboard: '$(clipboard)'"

step "number with F9 and save with F2: the same bytes as torvane-number"
key F9
answer_dialog F2 '^Save As$' "$(windows_name "$work/files/out")"
eventually test -s "$work/files/out.txt" || fail "F2 wrote no out.txt"
(cd "$work/files" && "$wine" "$work/bin/torvane-number.exe" in.txt > expected.txt)
cmp "$work/files/expected.txt" "$work/files/out.txt" \
    || fail "saved: $(od -c "$work/files/out.txt" | head) expected: $(od -c "$work/files/expected.txt" | head)"

step "F5 copies the numbered text"
key F5
eventually clipboard_is "$(tr -d '\r' < "$work/files/expected.txt")"$'\n.' \
    || fail "numbered text on the clipboard: '$(clipboard)'"

step "F6 pastes what another program put on the clipboard"
# Wine learns of another X program's clipboard from an event of its own; until then it answers
# with what this program put there last (the numbered text). So the clipboard is set anew and F6
# pressed again until the pasted text comes back.
paste_from_xclip() {
    set_clipboard $'from\nxclip'
    sleep 0.5
    key F6
    key F5
    for _ in $(seq 30); do clipboard_is $'from\nxclip.' && return 0; sleep 0.1; done
    return 1
}
for _ in $(seq 10); do paste_from_xclip && break; done
clipboard_is $'from\nxclip.' || fail "pasted text: '$(clipboard)'"

step "Shift+F9 does not number"
key shift+F9
key F5
eventually clipboard_is $'from\nxclip.' || fail "Shift+F9 numbered: '$(clipboard)'"

step "a file of the user's that has a copy's name is neither named as one nor changed"
# F5 copies only while no box is up: the text on the clipboard also says that no box named a copy.
printf 'my text\r\n' > "$work/files/note.txt"
printf 'mine\r\n' > "$work/files/note.txt.torvane-backup"
answer_dialog F3 '^Open$' "$(windows_name "$work/files/note.txt")"
key F5
eventually clipboard_is $'my text\n.' || fail "note.txt was not opened: '$(clipboard)'"
titled_windows 1 || fail "the open named a copy"
key F9
printf '1. my text\r\n' > "$work/note.expected"
answer_dialog F2 '^Save As$' "$(windows_name "$work/files/note.txt")"
eventually cmp -s "$work/files/note.txt" "$work/note.expected" ||
    fail "F2 did not write note.txt: $(od -c "$work/files/note.txt" | head -n3)"
key F5
eventually clipboard_is $'1. my text\n.' || fail "after F2: '$(clipboard)'"
titled_windows 1 || fail "the save named a copy"
[ "$(cat "$work/files/note.txt.torvane-backup")" = $'mine\r' ] || fail "the user's file changed"

step "Alt+F4 writes Torvane.ini beside the executable"
key alt+F4
eventually process_gone "$program_pid" || fail "Alt+F4 did not close the program"
[ -f "$ini" ] || fail "no Torvane.ini beside the executable"
keys=$(tr -d '\r' < "$ini" | sed -n 's/=.*//p' | tr '\n' ' ')
[ "$keys" = "Left Top Width Height Empty Align Befor After " ] || fail "keys in Torvane.ini: $keys"
for line in '[Option]' Width=410 Height=356 Empty=0 Align=1 Befor= 'After=. '; do
    tr -d '\r' < "$ini" | grep -qxF -- "$line" || fail "no '$line' in Torvane.ini: $(cat "$ini")"
done

step "another program's messages during F9 are refused, and F9 ends whole"
start_program
python3 - "$work/files/big.txt" << 'PYTHON'
import sys
with open(sys.argv[1], "w") as f:
    f.writelines(f"line {i} of a text long enough to take a while\n" for i in range(2000000))
PYTHON
answer_dialog F3 '^Open$' "$(windows_name "$work/files/big.txt")"
xdotool windowactivate --sync "$main_window"
eventually main_window_active || fail "the main window did not become active"
"$wine" "$sender" "      1. line 0 of a text" > "$work/sender.log" 2>&1 &
sender_pid=$!
pids+=($sender_pid)
sleep 2
key F9
wait "$sender_pid" || fail "$(cat "$work/sender.log")"
kill -0 "$program_pid" || fail "the program ended"
key alt+F4
eventually process_gone "$program_pid" || fail "Alt+F4 did not close the program"

step "a refused write keeps the window open behind its error box"
cp "$ini" "$work/ini.before"
start_program
rm "$ini"
mkdir "$ini"
key alt+F4
eventually titled_windows 2 || fail "no error box appeared"
kill -0 "$program_pid" || fail "the program ended on a refused write"
# The box's text is checked in the window tests (win32_tests); here, that it is the box that has
# the keyboard, and that Enter closes it while the window stays.
box=$(xdotool getactivewindow)
[ "$box" != "$main_window" ] || fail "the error box is not the active window"
[ "$(xdotool getwindowname "$box")" = "Torvane  ver 1.0" ] || fail "the error box's caption"
key Return
eventually titled_windows 1 || fail "Enter did not close the box"
kill -0 "$program_pid" || fail "the program ended with the error box"
rmdir "$ini"
xdotool windowactivate --sync "$main_window"
key alt+F4
eventually process_gone "$program_pid" || fail "the second Alt+F4 did not close the program"
cmp "$work/ini.before" "$ini" || fail "Torvane.ini after the second close: $(cat "$ini")"

echo "Windows window end-to-end: all steps passed"
