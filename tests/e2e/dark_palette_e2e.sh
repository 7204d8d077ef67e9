#!/usr/bin/env bash
# Starts the real program on a desktop with a dark colour scheme and checks from screenshots that
# the text in the fields the window gives a light background of their own (the editor, the two
# option fields) reads on it, as does the help text.
#
# The dark palette comes as a KDE desktop hands it to every Qt program: the colour scheme in
# kdeglobals (here KDE's Breeze Dark), read by Qt's own KDE desktop support.
# Usage: dark_palette_e2e.sh PATH-TO-Torvane PATH-TO-torvane_screen_grab
set -euo pipefail

program=$1
screen_grab=$2
here=$(dirname "$0")
source "$here/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/config"
cp "$program" "$work/bin/Torvane"
cat > "$work/config/kdeglobals" <<'SCHEME'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=252,252,252

[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
SCHEME

# The background and the contrast of the text in a rectangle of window $1 (x y width height in
# the window): "R,G,B RATIO".
look_at() {
    local window=$1 info left top
    info=$(xwininfo -id "$window")
    left=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
    top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
    "$screen_grab" $((left + $2)) $((top + $3)) "$4" "$5" "$work/shot.ppm" 2>> "$work/grab.log" \
        || fail "no screenshot of $*"
    /usr/bin/python3 "$here/contrast.py" "$work/shot.ppm"
}

# Fails unless the text in the rectangle lies on background $2 and reads on it: a contrast of at
# least $3.
expect_readable() {
    local what=$1 background=$2 least=$3 seen
    shift 3
    seen=$(look_at "$@")
    [ "${seen% *}" = "$background" ] || fail "$what: background ${seen% *}, not $background"
    awk -v c="${seen#* }" -v least="$least" 'BEGIN { exit !(c >= least) }' \
        || fail "$what: contrast ${seen#* } on ${seen% *}, less than $least"
    echo "   $what: background $background, contrast ${seen#* }"
}

step "start under a dark colour scheme"
env XDG_CONFIG_HOME="$work/config" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 LC_ALL=C.UTF-8 \
    "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
main_window=$(find_window 20 --onlyvisible --name '^Torvane  ver 1\.0$') || fail "the main window did not appear"
xdotool windowactivate --sync "$main_window"
sleep 0.5

step "the window takes the dark palette"
seen=$(look_at "$main_window" 1 100 4 40)
[ "${seen% *}" = "49,54,59" ] || fail "the window's own background is ${seen% *}, not dark"

step "the editor's text and the option fields' text read on their light grey"
set_clipboard $'Строка один 123\nline two, more text'
key F6
key ctrl+Home
# The prefix field (До номера), then the suffix field after it.
xdotool mousemove --window "$main_window" 230 262 click 1
sleep 0.3
xdotool type --delay 20 'No'
key Tab
key End
xdotool type --delay 20 'xy'
sleep 0.5
expect_readable "editor" 224,224,224 4.5 "$main_window" 14 30 300 30
expect_readable "prefix field" 224,224,224 4.5 "$main_window" 211 255 40 14
expect_readable "suffix field" 224,224,224 4.5 "$main_window" 211 279 40 14

step "the help text reads on its teal"
key F1
help_window=$(find_window 10 --onlyvisible --name '^Помощь$') \
    || fail "the help window did not appear"
sleep 0.5
expect_readable "help text" 0,128,128 4 "$help_window" 10 90 300 60
key Escape

xdotool windowactivate --sync "$main_window"
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the program"
echo "dark palette end-to-end: all steps passed"
