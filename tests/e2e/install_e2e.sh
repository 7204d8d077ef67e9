#!/usr/bin/env bash
# Installs Torvane into a fresh prefix, makes the prefix read-only and runs the installed window
# as an ordinary user in a virtual X display: the settings go to that user's configuration folder,
# the window closes with Alt+F4, and the next start brings the changed option back.
# Usage: install_e2e.sh PATH-TO-cmake BUILD-FOLDER
set -euo pipefail

cmake=$1
build=$2
source "$(dirname "$0")/virtual_display.sh"

# The user runs the program; when the test itself is not root it is that user already.
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    user_name=nobody
else
    as_user=()
    user_name=$(id -un)
fi

step "install into a fresh prefix and make it read-only"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" \
    || fail "cmake --install: $(cat "$work/install.log")"
for file in bin/Torvane bin/torvane-number share/man/man1/torvane-number.1.gz \
    share/applications/org.example.torvane.Torvane.desktop \
    share/metainfo/org.example.torvane.Torvane.metainfo.xml share/doc/torvane/copyright; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/torvane.png" ] \
        || fail "no icon of ${size}x${size}"
done
leftovers=$(find "$prefix/bin" -type f ! -name Torvane ! -name torvane-number)
[ -z "$leftovers" ] || fail "installed besides the programs: $leftovers"
if command -v appstreamcli > /dev/null; then
    appstreamcli validate-tree --no-net "$prefix" > "$work/appstream.log" 2>&1 \
        || fail "appstreamcli validate-tree: $(cat "$work/appstream.log")"
fi
# The copyright file in Debian's machine-readable format, with the licence's text as LICENSE
# gives it: a field's continuation lines start with a space, an empty line is " .".
copyright="$prefix/share/doc/torvane/copyright"
[ "$(head -n1 "$copyright")" = \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] \
    || fail "copyright: not the machine-readable format: $(head -n1 "$copyright")"
grep -q '^Files: \*$' "$copyright" || fail "copyright: no Files: * paragraph"
licence_text=$(awk '/^License: Expat$/ { n++; next } n == 2 && !NF { exit } n == 2' "$copyright" \
    | sed 's/^ //; s/^\.$//')
source_licence=$(sed -n '/^Permission is hereby granted/,$p' "$(dirname "$0")/../../LICENSE")
[ "$licence_text" = "$source_licence" ] \
    || fail "copyright: the licence's text differs from LICENSE: $licence_text"
# The editing component built into the program keeps its own licence.
scintilla_text=$(awk '/^License: Scintilla$/ { n++; next } n == 2 && !NF { exit } n == 2' \
    "$copyright" | sed 's/^ //; s/^\.$//')
source_scintilla=$(sed -n '/^All Rights Reserved/,$p' \
    "$(dirname "$0")/../../third_party/scintilla/License.txt" | sed 's/[[:space:]]*$//')
[ "$scintilla_text" = "$source_scintilla" ] \
    || fail "copyright: Scintilla's licence differs from its License.txt: $scintilla_text"
chmod 755 "$work"
chmod -R a+rX,a-w "$prefix"

# A home of the user's own whose configuration folder does not exist yet.
home="$work/home"
mkdir -m 700 "$home"
[ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$home"
config="$home/config"

start_display

start_program() {
    env -i DISPLAY="$DISPLAY" HOME="$home" XDG_CONFIG_HOME="$config" PATH=/usr/bin:/bin \
        LC_ALL=C.UTF-8 "${as_user[@]}" "$prefix/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 20 --name '^Torvane  ver 1\.0$') \
        || fail "the main window did not appear: $(cat "$work/torvane.log")"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
    [ "$(ps -o user= -p "$program_pid")" = "$user_name" ] \
        || fail "the program runs as $(ps -o user= -p "$program_pid"), not $user_name"
}


# Numbers a two-line text and reads it back: the suffix in use shows after each number.
numbered_on_clipboard() {
    set_clipboard $'a\nb'
    key F6
    key F9
    key F5
    clipboard
}

ini="$config/Torvane/Torvane.ini"

step "the installed window starts as $user_name and takes a new suffix"
start_program
[ "$(numbered_on_clipboard)" = $'1. a\n2. b\n.' ] || fail "first start: '$(clipboard)'"
# A dock ties the window to its launcher when the window's class (WM_CLASS's second string) is the
# entry's StartupWMClass.
entry="$prefix/share/applications/org.example.torvane.Torvane.desktop"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
window_class=$(xprop -id "$main_window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
[ -n "$startup_class" ] && [ "$window_class" = "$startup_class" ] \
    || fail "the window's class '$window_class' is not the entry's StartupWMClass '$startup_class'"
# The suffix field: its designed place in the window, 72,44 inside the box at 136,232.
xdotool mousemove --window "$main_window" 230 286 click --clearmodifiers 1
sleep 0.4
key ctrl+a
xdotool type --delay 20 ') '
sleep 0.4
[ "$(numbered_on_clipboard)" = $'1) a\n2) b\n.' ] || fail "the suffix was not typed in: '$(clipboard)'"

step "Alt+F4 closes it and the settings land in the user's configuration folder"
xdotool windowactivate --sync "$main_window"
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the installed program"
[ -f "$ini" ] || fail "no $ini; the configuration folder holds: $(ls -lR "$config" 2>&1)"
grep -qx 'After=) ' <<< "$(tr -d '\r' < "$ini")" || fail "the suffix is not in Torvane.ini: $(cat "$ini")"
[ "$(stat -c %a "$config/Torvane")" = 700 ] || fail "folder mode $(stat -c %a "$config/Torvane")"
[ ! -e "$prefix/bin/Torvane.ini" ] || fail "a Torvane.ini appeared in the read-only prefix"

step "the next start brings the suffix back, and closing unchanged keeps the file"
cp "$ini" "$work/ini.before"
start_program
[ "$(numbered_on_clipboard)" = $'1) a\n2) b\n.' ] || fail "second start: '$(clipboard)'"
xdotool windowactivate --sync "$main_window"
key alt+F4
wait_gone "$program_pid" || fail "Alt+F4 did not close the program the second time"
cmp "$work/ini.before" "$ini" || fail "Torvane.ini changed: $(cat "$work/ini.before") -> $(cat "$ini")"

echo "install end-to-end: all steps passed"
