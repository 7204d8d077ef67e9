#!/usr/bin/env bash
# Runs a command on a virtual X display of its own with a window manager, for the window tests
# under wine.
# Usage: on_virtual_display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/../e2e/virtual_display.sh"
source "$(dirname "$0")/../e2e/wine_desktop.sh"
start_display 1024x768
start_wine_desktop
"$@"
