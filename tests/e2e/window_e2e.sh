#!/usr/bin/env bash
# Drives the real program in a virtual X display with a window manager, as a user would: keys
# through the X server, the clipboard through xclip, files through the dialogs.
# Usage: window_e2e.sh PATH-TO-Torvane
set -euo pipefail

program=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# A display of our own: Xvfb picks a free number and tells it through a file descriptor.
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The settings file lives beside the executable, so the program runs from a folder of its own.
mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"

start_program() {
    # A fixed locale keeps the titles of Qt's own dialogs, found below by name, in English.
    LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(timeout 20 xdotool search --sync --name '^Torvane  ver 1\.0$' | head -n1) \
        || fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
}

wait_gone() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

# The clipboard's text with a "." behind it: command substitution would drop final line breaks.
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; printf .; }
set_clipboard() { printf '%s' "$1" | xclip -selection clipboard -i; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }

# Typing a name into a file dialog and confirming it.
answer_dialog() {
    local dialog
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n1) \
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
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n1) \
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
help_window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Помощь$' | head -n1) \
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

step "a screen reader's view over the accessibility bus"
if /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    && command -v dbus-run-session > /dev/null; then
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 dbus-run-session -- bash -c '
        "$1" > /dev/null 2>&1 & program=$!
        /usr/bin/python3 "$2"; result=$?
        kill $program; exit $result' _ "$work/bin/Torvane" "$(dirname "$0")/accessible_names.py" \
        > "$work/atspi.log" 2>&1 || fail "accessible names: $(grep -v -e dbus-daemon -e SpiRegistry "$work/atspi.log")"
else
    echo "   (skipped: python3-gi with Atspi 2.0 or dbus-run-session missing)"
fi

step "Qt's own texts follow the system's language"
if ls /usr/share/qt6/translations/qtbase_ru.qm > /dev/null 2>&1; then
    env -u LC_ALL -u LANGUAGE LANG=ru_RU.UTF-8 "$work/bin/Torvane" > "$work/torvane-ru.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(timeout 20 xdotool search --sync --name '^Torvane  ver 1\.0$' | head -n1) \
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

echo "window end-to-end: all steps passed"
