# Sourced by the tests that show wine's windows on a virtual display (after virtual_display.sh).
# wine keeps its desktop in the prefix's server, tied to the display the desktop was started on:
# a server left from an earlier test, whose display is gone, is waited for before this test's
# windows are made, and the server this test started is ended with the test. The tests that do
# this run alone (RUN_SERIAL), so no other test's wine processes share the server.

wineserver_program=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

start_wine_desktop() {
    "$wineserver_program" -w 2> /dev/null || true
    trap 'end_wine_desktop; cleanup' EXIT
}

end_wine_desktop() {
    "$wineserver_program" -k 2> /dev/null || true
}
