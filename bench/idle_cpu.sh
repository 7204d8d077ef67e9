#!/usr/bin/env bash
# The CPU the real window uses while nobody touches it, with a text of one long line in the
# editor: the program runs under a virtual X display with a window manager, opens the text with
# F3 and a typed path, is left alone to settle, and its CPU time (user and system, from
# /proc/PID/stat) is read over a fixed span. Prints one line of figures per case; not a test.
#
#   bench/idle_cpu.sh PATH-TO-Torvane [SECONDS [CASE...]]
#       (default: 10 seconds; an empty editor, lines of 2 MB and 4 MB, and a million lines of 50
#       bytes; a CASE is the bytes of the one line, or LINESxBYTES for that many lines of that
#       many bytes, break included; SETTLE=seconds to wait after opening, 8 unless set)
#
# Each case is measured twice: with the caret where opening leaves it (the start of the text)
# and at the end of the text (Ctrl+End). Needs Xvfb, openbox, xdotool and xclip.
set -euo pipefail

program=$1
seconds=${2:-10}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 2097152 4194304 1000000x50)
settle=${SETTLE:-8}

source "$(dirname "$0")/../tests/e2e/virtual_display.sh"
start_display

mkdir -p "$work/bin" "$work/files"
cp "$program" "$work/bin/Torvane"
ticks_per_second=$(getconf CLK_TCK)

# The process's user and system time in clock ticks (fields 14 and 15 of /proc/PID/stat; the
# command name in field 2 is in parentheses and may hold spaces, so fields count from its end).
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat")
    stat=${stat##*) }
    set -- $stat
    echo $((${12} + ${13}))
}

# Prints the share of one core process $1 used over the next $seconds seconds, in per cent.
idle_share() {
    local before after start end
    before=$(cpu_ticks "$1")
    start=$(date +%s%N)
    sleep "$seconds"
    after=$(cpu_ticks "$1")
    end=$(date +%s%N)
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v ns=$((end - start)) \
        'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }'
}

# One line of length bytes: words and spaces, no line break, as a long log or data line is.
make_line() {
    local length=$1 file=$2
    if [ "$length" -eq 0 ]; then : > "$file"; return; fi
    awk -v n="$length" 'BEGIN { s = "alpha beta 0123456789 data line "
        while (length(s) < n) s = s s
        printf "%s", substr(s, 1, n) }' > "$file"
}

# The text of a case into $2: one line of $1 bytes, or for LINESxBYTES that many lines of that many
# bytes each, LF included. Prints the text's size.
make_text() {
    if [[ $1 == *x* ]]; then
        awk -v n="${1%x*}" -v b="${1#*x}" 'BEGIN { s = "alpha beta 0123456789 data line "
            while (length(s) < b) s = s s
            for (i = 0; i < n; i++) printf "%s\n", substr(s, 1, b - 1) }' > "$2"
    else
        make_line "$1" "$2"
    fi
    stat -c %s "$2"
}

# The process's resident memory at the end of the span, in MiB.
resident() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

printf '%-12s %-8s %-26s %s\n' "case" "caret" "CPU of one core over ${seconds} s" \
    "resident MiB"
for size in "${sizes[@]}"; do
    bytes=$(make_text "$size" "$work/files/line.txt")
    rm -f "$work/bin/Torvane.ini"
    LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    pid=$!
    pids+=($pid)
    window=$(find_window 20 --name '^Torvane  ver 1\.0$') \
        || fail "the main window did not appear"
    xdotool windowactivate --sync "$window"
    sleep 0.5
    if [ "$bytes" -gt 0 ]; then
        key F3
        dialog=$(find_window 10 --onlyvisible --name '^Open$') \
            || fail "the open dialog did not appear"
        xdotool windowactivate --sync "$dialog"
        sleep 0.5
        xdotool key ctrl+a
        xdotool type --delay 20 "$work/files/line.txt"
        key Return
        xdotool windowactivate --sync "$window"
    fi
    sleep "$settle"
    printf '%-12s %-8s %-26s %s\n' "$size" start "$(idle_share "$pid") %" "$(resident "$pid")"
    if [ "$bytes" -gt 0 ]; then
        key ctrl+End
        sleep "$settle"
        printf '%-12s %-8s %-26s %s\n' "$size" end "$(idle_share "$pid") %" "$(resident "$pid")"
        # The figures stand for the text only if the text was there: it is copied out whole.
        key F5
        copied=0
        for _ in $(seq 40); do
            copied=$( (timeout 20 xclip -selection clipboard -o 2> /dev/null || true) | wc -c)
            [ "$copied" -eq "$bytes" ] && break
            sleep 0.5
        done
        [ "$copied" -eq "$bytes" ] || fail "the editor held $copied bytes, not $bytes"
    fi
    xdotool windowactivate --sync "$window"
    key alt+F4
    wait_gone "$pid" || fail "Alt+F4 did not close the program"
done
