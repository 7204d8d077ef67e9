# Sourced by the end-to-end tests of the real window: a work folder that goes with the test, a
# virtual X display with a window manager, and the small steps every test takes on it.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    # A test may have made parts of its folder read-only.
    chmod -R u+w "$work" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# A display of our own, WIDTHxHEIGHT (1280x1024 unless given), with openbox on it: Xvfb picks a
# free number and tells it through a file descriptor. Sets DISPLAY.
start_display() {
    exec 5> "$work/display"
    Xvfb -displayfd 5 -screen 0 "${1:-1280x1024}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
}

# Waits up to $1 seconds for a window that xdotool search finds with the other arguments; prints
# the first one's id. Each search is made anew and its errors are let pass: a search walks the
# display's windows, and one that goes away meanwhile (another program closing) fails it.
find_window() {
    local seconds=$1 id
    shift
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search "$@" 2> /dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
export -f find_window

# True once process $1 has ended, within ten seconds.
wait_gone() {
    for _ in $(seq 100); do kill -0 "$1" 2> /dev/null || return 0; sleep 0.1; done
    return 1
}

# The clipboard's text with a "." behind it: command substitution would drop final line breaks.
clipboard() { timeout 5 xclip -selection clipboard -o 2> /dev/null || true; printf .; }
set_clipboard() { printf '%s' "$1" | xclip -selection clipboard -i; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }

# Starts a copy of the window program $1 from a folder of its own ($work/bin, where its settings
# file lives), waits for its main window and activates it. Sets program_pid and main_window.
start_window() {
    mkdir -p "$work/bin"
    cp "$1" "$work/bin/Torvane"
    LC_ALL=C.UTF-8 LANGUAGE= "$work/bin/Torvane" > "$work/torvane.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    main_window=$(find_window 20 --onlyvisible --name '^Torvane  ver 1\.0$') \
        || fail "the main window did not appear"
    xdotool windowactivate --sync "$main_window"
    sleep 0.5
}
