#!/usr/bin/env bash
# Drives the real program in a virtual X display with a window manager, as a user would: keys
# through the X server, the clipboard through xclip, files through the dialogs.
# Usage: window_e2e.sh PATH-TO-Torvane [PATH-TO-torvane_drag_source]
set -euo pipefail

program=$1
drag_source=${2:-}
source "$(dirname "$0")/virtual_display.sh"
start_display

# The settings file lives beside the executable, so the program runs from a folder of its own.
mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"

# Arguments, if any, are variables of the environment for this start.
start_program() {
    # A fixed locale keeps the titles of Qt's own dialogs, found below by name, in English.
    env "$@" LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 20 --onlyvisible --pid "$program_pid" --name '^Torvane  ver 1\.0$') \
        || fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
}


# Typing a name into a file dialog and confirming it.
answer_dialog() {
    local dialog
    dialog=$(find_window 10 --onlyvisible --name "$1") \
        || fail "the dialog '$1' did not appear"
    xdotool windowactivate --sync "$dialog"
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    key Return
    sleep 0.5
}

step "start without a settings file"
start_program

step "paste with F6, number with F9, copy with F5"
set_clipboard $'beta\n\nalpha'
key F6
key F9
key F5
[ "$(clipboard)" = $'1. beta\n2. \n3. alpha\n.' ] || fail "numbered text on the clipboard: '$(clipboard)'"

step "Shift+F9, Ctrl+F9 and Alt+F9 do not number"
key shift+F9
key ctrl+F9
key alt+F9
key F5
[ "$(clipboard)" = $'1. beta\n2. \n3. alpha\n.' ] || fail "a modified F9 numbered: '$(clipboard)'"

step "open a file with F3 and save it with F2, typing the names"
printf 'one\ntwo\rthree' > "$work/files/in.txt"
key F3
answer_dialog '^Open$' "$work/files/in.txt"
key F5
[ "$(clipboard)" = $'one\ntwo\nthree.' ] || fail "opened text: '$(clipboard)'"
key F2
answer_dialog '^Save As$' "$work/files/out"
for _ in $(seq 50); do [ -f "$work/files/out.txt" ] && break; sleep 0.1; done
[ "$(od -An -c "$work/files/out.txt" | tr -s ' ')" = "$(printf 'one\r\ntwo\r\nthree' | od -An -c | tr -s ' ')" ] \
    || fail "saved file: $(od -c "$work/files/out.txt")"

step "a path typed so that the completion list shows, Enter, and the next keys arrive whole"
printf 'second\n' > "$work/files/sample2.txt"
key F3
dialog=$(find_window 10 --onlyvisible --name '^Open$') \
    || fail "the open dialog did not appear"
xdotool windowactivate --sync "$dialog"
sleep 0.5
# No Ctrl+A: the offered name is selected, so the typed path replaces it.
xdotool type --delay 20 "$work/files/sample2.txt"
sleep 1
xdotool key Return
xdotool type --delay 20 "xyz"
sleep 0.5
key F5
[ "$(clipboard)" = $'xyzsecond\n.' ] || fail "keys after the dialog: '$(clipboard)'"
key F4

step "F1 shows the help window, Escape hides it"
key F1
help_window=$(find_window 10 --onlyvisible --name '^Помощь$') \
    || fail "the help window did not appear"
xdotool windowactivate --sync "$help_window"
key Escape
sleep 0.5
xdotool search --onlyvisible --name '^Помощь$' > /dev/null && fail "Escape did not hide the help window"
kill -0 "$program_pid" || fail "the program ended with the help window"

step "Alt+F4 closes the program and the settings are written"
xdotool windowactivate --sync "$main_window"
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
ini="$work/bin/Torvane.ini"
[ -f "$ini" ] || fail "no Torvane.ini beside the executable"
keys=$(tr -d '\r' < "$ini" | sed -n 's/=.*//p' | tr '\n' ' ')
[ "$(head -n1 "$ini" | tr -d '\r')" = "[Option]" ] || fail "first line of Torvane.ini: $(head -n1 "$ini")"
[ "$keys" = "Left Top Width Height Empty Align Befor After " ] || fail "keys in Torvane.ini: $keys"

step "starting and closing without changes leaves Torvane.ini byte for byte"
cp "$ini" "$work/ini.before"
start_program
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
cmp "$work/ini.before" "$ini" || fail "Torvane.ini changed: $(cat "$work/ini.before") -> $(cat "$ini")"

atspi_available() {
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
        && command -v dbus-run-session > /dev/null
}

step "a screen reader's view over the accessibility bus"
if atspi_available; then
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 dbus-run-session -- bash -c '
        "$1" > /dev/null 2>&1 & program=$!
        /usr/bin/python3 "$2"; result=$?
        kill $program; wait $program; exit $result' _ "$work/bin/Torvane" \
        "$(dirname "$0")/accessible_names.py" \
        > "$work/atspi.log" 2>&1 || fail "accessible names: $(grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log")"
else
    echo "   (skipped: python3-gi with Atspi 2.0 or dbus-run-session missing)"
fi

step "Qt's own texts follow the system's language"
if ls /usr/share/qt6/translations/qtbase_ru.qm > /dev/null 2>&1; then
    env -u LC_ALL -u LANGUAGE LANG=ru_RU.UTF-8 "$work/bin/Torvane" > "$work/torvane-ru.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 20 --onlyvisible --pid "$program_pid" --name '^Torvane  ver 1\.0$') \
        || fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
    key F3
    shown_titles() { xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null || true; }
    for _ in $(seq 50); do shown_titles | grep -qx 'Открыть' && break; sleep 0.2; done
    shown_titles | grep -qx 'Открыть' \
        || fail "the open dialog is not in Russian: $(shown_titles | tr '\n' '|')"
    key Escape
    xdotool windowactivate --sync "$main_window"
    key alt+F4
    wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
else
    echo "   (skipped: qt6-translations-l10n missing)"
fi

# Drags the given files from another X client onto the middle of the editor, with the pointer
# moved in steps, as a hand would: the drag-and-drop protocol follows the pointer's motion. The
# source stays until the next drag, since the window fetches the dropped data from it after the
# drop. Leaves in $drag_result what the window answered: "copy" or "ignore".
source_pid=
drag_onto_editor() {
    [ -z "$source_pid" ] || kill "$source_pid" 2>/dev/null || true
    : > "$work/drag.out"
    "$drag_source" "$@" > "$work/drag.out" 2> "$work/drag.log" &
    source_pid=$!
    pids+=($source_pid)
    local source_window x y step
    source_window=$(find_window 20 --onlyvisible --pid "$source_pid" \
        --name '^Torvane drag source$') || fail "the drag source did not appear"
    # Away from the main window, so that neither covers the other.
    xdotool windowmove --sync "$source_window" 800 600
    xdotool windowactivate --sync "$source_window"
    sleep 0.3
    xdotool mousemove --sync --window "$source_window" 80 60
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --window "$source_window" $((80 - step * 12)) $((60 - step * 8))
        sleep 0.1
    done
    for step in 0 1 2 3 4 5; do
        x=$((180 + step * 4)) y=$((100 + step * 3))
        xdotool mousemove --window "$main_window" "$x" "$y"
        sleep 0.15
    done
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 100); do [ -s "$work/drag.out" ] && break; sleep 0.1; done
    drag_result=$(cat "$work/drag.out")
    sleep 0.5
    xdotool windowactivate --sync "$main_window"
    sleep 0.3
}

step "a file dragged from another program opens; two files dragged together are refused"
if [ -n "$drag_source" ]; then
    # The status line is read over an accessibility bus of this test's own, where there is one.
    status_on_bus=
    if atspi_available; then
        dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$1"; echo $$ > "$2";
            exec sleep 600' _ "$work/bus" "$work/bus.pid" > "$work/bus.log" 2>&1 &
        for _ in $(seq 100); do [ -s "$work/bus.pid" ] && break; sleep 0.1; done
        [ -s "$work/bus.pid" ] || fail "no session bus: $(cat "$work/bus.log")"
        # Ending the bus's only client ends the bus with it.
        pids+=("$(cat "$work/bus.pid")")
        status_on_bus=$(cat "$work/bus")
        start_program DBUS_SESSION_BUS_ADDRESS="$status_on_bus" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    else
        echo "   (status line not read: python3-gi with Atspi 2.0 or dbus-run-session missing)"
        start_program
    fi
    # Each file with as many lines as the number of its drop: the count must follow each one.
    for run in 1 2 3 4 5; do
        for line in $(seq "$run"); do echo "drop $run line $line"; done > "$work/files/drop$run.txt"
        drag_onto_editor "$work/files/drop$run.txt"
        [ "$drag_result" = copy ] || fail "drop $run: the window answered '$drag_result'"
        if [ -n "$status_on_bus" ]; then
            DBUS_SESSION_BUS_ADDRESS=$status_on_bus /usr/bin/python3 \
                "$(dirname "$0")/status_line.py" "Всего строк: $run" \
                || fail "status line after drop $run"
        fi
        key F5
        [ "$(clipboard)" = "$(cat "$work/files/drop$run.txt")"$'\n.' ] \
            || fail "text after drop $run: '$(clipboard)'"
    done
    drag_onto_editor "$work/files/drop1.txt" "$work/files/drop2.txt"
    [ "$drag_result" = ignore ] || fail "two files: the window answered '$drag_result'"
    key F5
    [ "$(clipboard)" = "$(cat "$work/files/drop5.txt")"$'\n.' ] \
        || fail "text after two files: '$(clipboard)'"
    kill "$source_pid"
    key alt+F4
    wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
    # Its accessibility bus leaves its address on the display; ended here, no later start finds it.
    [ -z "$status_on_bus" ] || kill "$(cat "$work/bus.pid")"
else
    echo "   (skipped: no drag source given)"
fi

echo "window end-to-end: all steps passed"
