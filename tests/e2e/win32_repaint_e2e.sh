#!/usr/bin/env bash
# The native Windows window under wine on a virtual display keeps a whole picture when the window
# manager resizes or maximises it, as a user's mouse does: after each change the window's picture,
# read back through the X server, equals the one it shows after it has been minimised and
# restored (which repaints everything). The editor's caret, which blinks, is left out.
# Usage: win32_repaint_e2e.sh PATH-TO-Torvane.exe WINE PATH-TO-Version.h
# The wine prefix comes from WINEPREFIX (the build's own, made before the tests); the window's
# title is the layer's, as the generated core/Version.h gives it.
set -euo pipefail

program=$1
wine=$2
title=$(sed -n 's/.*kApplicationTitleText = "\(.*\)";/\1/p' "$3")
[ -n "$title" ] || { echo "FAIL: no title in $3" >&2; exit 1; }
compare_py="$(dirname "$0")/same_picture.py"
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/wine_desktop.sh"
start_display 1280x1024
start_wine_desktop
export WINEDEBUG=-all LC_ALL=C.UTF-8 LANGUAGE=

mkdir -p "$work/bin"
cp "$program" "$work/bin/Torvane.exe"
title_pattern="^$(sed 's/[.]/\\./g' <<< "$title")\$"

# True once "$@" succeeds, within sixty seconds: wine and the window manager answer at their pace.
eventually() {
    for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
    return 1
}

"$wine" "$work/bin/Torvane.exe" > "$work/torvane.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
window=$(find_window 90 --onlyvisible --name "$title_pattern") \
    || fail "the main window did not appear"
xdotool windowactivate --sync "$window"

# The window's client area as wine shows it in X: a PPM file.
shoot() { import -window "$window" -depth 8 "ppm:$1" 2> /dev/null; }
# The editor's caret sits at the text's start, near the editor's top-left corner, at the designed
# place scaled by the display's dots per inch (96 here): left out of every comparison.
caret_box="8,26,40,24"
same() {
    local status=0
    /usr/bin/python3 "$compare_py" "$1" "$2" "$caret_box" || status=$?
    [ $status -ne 2 ] || fail "the window's picture could not be read"
    return $status
}
# Waits until the picture stays the same for ten shots in a row, a second or more: the window
# has painted what it will paint.
settled_shot() {
    local n=0
    shoot "$work/previous.ppm"
    for _ in $(seq 600); do
        sleep 0.1
        shoot "$1" || continue
        if same "$work/previous.ppm" "$1" > /dev/null; then
            n=$((n + 1))
            [ $n -ge 10 ] && return 0
        else
            n=0
        fi
        cp "$1" "$work/previous.ppm"
    done
    fail "the window's picture did not settle"
}
current_size() {
    xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
size_is() { [ "$(current_size)" = "$1" ]; }
map_state() { xwininfo -id "$window" | awk '/Map State:/ { print $3 }'; }
is_viewable() { [ "$(map_state)" = IsViewable ]; }
is_unmapped() { [ "$(map_state)" != IsViewable ]; }

# After the change just made: the picture once it has settled, against the picture after a
# minimise and a restore.
check_whole_picture() {
    local what=$1 size
    size=$(current_size)
    settled_shot "$work/changed.ppm"
    xdotool windowminimize --sync "$window"
    eventually is_unmapped || fail "$what: the window did not minimise"
    xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowmap --sync "$window"
    eventually is_viewable || fail "$what: the window did not come back"
    eventually size_is "$size" || fail "$what: the window came back at $(current_size), not $size"
    settled_shot "$work/restored.ppm"
    if ! same "$work/changed.ppm" "$work/restored.ppm"; then
        cp "$work/changed.ppm" "/tmp/torvane-repaint-$what-changed.ppm"
        cp "$work/restored.ppm" "/tmp/torvane-repaint-$what-restored.ppm"
        fail "$what: the picture differs from the repainted one" \
             "(kept in /tmp/torvane-repaint-$what-*.ppm)"
    fi
}

start_size=$(current_size)
step "the window as it opens"
check_whole_picture opened

for size in 700x560 430x330 520x900 "$start_size"; do
    step "resized to $size"
    read -r width height <<< "${size/x/ }"
    xdotool windowsize "$window" "$width" "$height"
    eventually size_is "${width}x${height}" \
        || fail "the window did not take the size $size: $(current_size)"
    check_whole_picture "resized-${width}x${height}"
done

step "maximised"
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
size_is_not() { ! size_is "$1"; }
eventually size_is_not "$start_size" || fail "the window did not maximise"
check_whole_picture maximised

step "restored from maximised"
wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
eventually size_is "$start_size" || fail "the window did not return to $start_size: $(current_size)"
check_whole_picture unmaximised

echo "Windows window repaint: every resize and maximise leaves a whole picture"
