#!/usr/bin/env bash
# The window of a Windows package under wine on a virtual display: Torvane.exe starts, closes with
# Alt+F4, and its settings land where that kind of copy keeps them:
#   zip  unpacked into a folder of the user's: Torvane.ini beside Torvane.exe;
#   msi  installed into Program Files: %APPDATA%\Torvane\Torvane.ini, nothing in Program Files,
#        and the file stays when Torvane is removed.
# Until the build has the window, the package holds no Torvane.exe and the test is skipped.
# Usage: windows_window_check.sh zip|msi PATH-TO-PACKAGE
set -euo pipefail
kind=$1
package=$2
source "$(dirname "$0")/windows_support.sh"

case "$kind" in
zip) has_window=$(unzip -Z1 "$package" | grep -c '/Torvane\.exe$' || true) ;;
msi) has_window=$(msiinfo export "$package" File | grep -c $'\tTorvane\\.exe\t' || true) ;;
*) fail "usage: $0 zip|msi PACKAGE" ;;
esac
if [ "$has_window" -eq 0 ]; then
    echo "SKIPPED: $(basename "$package") holds no Torvane.exe: this build has no Windows window yet"
    exit 77
fi

start_display
appdata=$(windows_folder APPDATA)
user_settings="$appdata/Torvane/Torvane.ini"
rm -rf "$appdata/Torvane"

if [ "$kind" = zip ]; then
    step "the unpacked Torvane.exe starts, closes, and leaves Torvane.ini beside itself"
    unzip -q "$package" -d "$work/unpacked"
    program=$(find "$work/unpacked" -name Torvane.exe)
    start_windows_program "$program"
    close_windows_program
    [ -f "$(dirname "$program")/Torvane.ini" ] \
        || fail "no Torvane.ini beside the unpacked Torvane.exe: $(ls "$(dirname "$program")")"
    [ ! -e "$user_settings" ] || fail "the unpacked copy wrote $user_settings as well"
    echo "windows window (zip): the settings stay beside Torvane.exe"
    exit 0
fi

step "the installed Torvane.exe starts, closes, and keeps its settings in %APPDATA%\\Torvane"
remove_installed_torvane
msiexec_quiet /i "$package" || fail "msiexec /i: $(cat "$work/msiexec.log")"
program="$(windows_folder ProgramFiles)/Torvane/Torvane.exe"
[ -f "$program" ] || fail "not installed: $program"
start_windows_program "$program"
close_windows_program
[ -f "$user_settings" ] || fail "no $user_settings"
[ ! -e "$(dirname "$program")/Torvane.ini" ] || fail "a Torvane.ini appeared in Program Files"

step "removing Torvane leaves the user's settings"
cp "$user_settings" "$work/settings.before"
msiexec_quiet /x "$package" || fail "msiexec /x: $(cat "$work/msiexec.log")"
[ ! -e "$(dirname "$program")" ] || fail "left in Program Files: $(ls -R "$(dirname "$program")")"
cmp -s "$work/settings.before" "$user_settings" || fail "the user's Torvane.ini changed or went"
rm -rf "$appdata/Torvane"
echo "windows window (msi): the settings live in %APPDATA%\\Torvane and outlast the program"
