# Sourced by the tests of the Windows packages (the zip and the installer) under wine: the work
# folder and the steps of tests/e2e/virtual_display.sh, wine in the build's prefix (WINEPREFIX,
# from ctest), and what wine's registry says is installed.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/virtual_display.sh"

: "${WINEPREFIX:?WINEPREFIX must name the wine prefix of the build}"
export WINEDEBUG=-all
# Wine would copy the Start menu's shortcuts into the Linux desktop's menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

# A folder of wine's as a Linux path: windows_folder APPDATA.
windows_folder() {
    local folder
    folder=$(wine cmd /c "echo %$1%" 2> /dev/null | tr -d '\r')
    winepath -u "$folder" 2> /dev/null
}

# The copies of Torvane in the list of installed programs, one line each:
# PRODUCT-CODE|DisplayVersion|Publisher|InstallLocation
installed_torvane() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null \
        | tr -d '\r' | awk -F '    ' '
        function flush() { if (name == "Torvane") print key "|" version "|" publisher "|" location }
        /^HKEY_/ { flush(); key = $0; sub(/.*\\/, "", key); name = version = publisher = location = ""; next }
        $2 == "DisplayName" { name = $4 }
        $2 == "DisplayVersion" { version = $4 }
        $2 == "Publisher" { publisher = $4 }
        $2 == "InstallLocation" { location = $4 }
        END { flush() }'
}

# msiexec quietly, its exit status kept: msiexec_quiet /i|/x PACKAGE-OR-CODE
msiexec_quiet() {
    local status=0
    wine msiexec "$1" "$2" /qn > "$work/msiexec.log" 2>&1 || status=$?
    wineserver -w
    return $status
}

# Removes every copy of Torvane a failed earlier run may have left installed.
remove_installed_torvane() {
    local code
    for code in $(installed_torvane | cut -d'|' -f1); do
        msiexec_quiet /x "$code" || true
    done
}

# Starts Torvane.exe under wine in the virtual display and waits for its window; sets
# program_pid and main_window. Usage: start_windows_program PATH-TO-Torvane.exe
start_windows_program() {
    (cd "$(dirname "$1")" && exec wine "$(basename "$1")") > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 90 --onlyvisible --name '^Torvane  ver 1\.0$') ||
        fail "the window of $1 did not appear: $(cat "$work/torvane.log")"
    # Wine maps the window before it takes keys: a key sent earlier would be lost.
    for _ in $(seq 200); do
        xdotool windowactivate --sync "$main_window" 2> /dev/null || true
        [ "$(xdotool getactivewindow 2> /dev/null)" = "$main_window" ] && return 0
        sleep 0.1
    done
    fail "the window of $1 did not become active"
}

# Closes the window with Alt+F4 and waits for the program to end.
# Alt+F4 is pressed again while the window is still shown after a while: on a busy machine wine
# may drop a key that comes while the window is still settling.
close_windows_program() {
    local attempt
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$main_window" 2> /dev/null || true
        key alt+F4
        for _ in $(seq 200); do kill -0 "$program_pid" 2> /dev/null || break; sleep 0.1; done
        kill -0 "$program_pid" 2> /dev/null || break
    done
    ! kill -0 "$program_pid" 2> /dev/null || fail "Alt+F4 did not close Torvane.exe"
    wineserver -w
}
