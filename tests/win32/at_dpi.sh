#!/usr/bin/env bash
# Runs a command under wine as on a screen of DPI dots per inch: in a wine prefix of its own, a
# copy of the build's (WINEPREFIX) whose user sets LogPixels to DPI. wine reads the setting when
# a program starts; a prefix of its own keeps the other tests at 96. The command starts its own
# display (on_virtual_display.sh).
# Usage: at_dpi.sh DPI COMMAND [ARGUMENTS...]
set -euo pipefail
dpi=$1
shift
source "$(dirname "$0")/../e2e/virtual_display.sh"
: "${WINEPREFIX:?WINEPREFIX must name the wine prefix of the build}"

# The copy: the registry copied (wine rewrites its files whole, by renaming), the rest linked,
# since a test does not change the system's files. The old server of the build's prefix is not
# this copy's: the copy gets one of its own, ended with the test.
prefix="$work/prefix"
mkdir "$prefix"
for entry in "$WINEPREFIX"/* "$WINEPREFIX"/.update-timestamp; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case "$(basename "$entry")" in
    drive_c) cp -al "$entry" "$prefix/" ;;
    *) cp -a "$entry" "$prefix/" ;;
    esac
done
export WINEPREFIX="$prefix"
wineserver_program=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
trap '"$wineserver_program" -k 2> /dev/null || true; cleanup' EXIT
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1 \
    || fail "cannot set LogPixels in $prefix"
"$wineserver_program" -w

"$@"
