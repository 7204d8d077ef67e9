"""What the screen-reader tests share: the program's application on the AT-SPI bus, the objects in
its tree, and the events the bus delivers."""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def find_application(name, seconds=0):
    """The application of that name on the bus, looked for until it shows or seconds have
    passed (once with 0); None when it does not."""
    deadline = time.time() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        if time.time() >= deadline:
            return None
        time.sleep(0.5)


def find(node, name, role, depth=0):
    """The first object under node (node included) with that name and role name; None when there
    is none."""
    if node is None or depth > 30:
        return None
    if node.get_name() == name and node.get_role_name() == role:
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), name, role, depth + 1)
        if found is not None:
            return found
    return None


def pump(seconds):
    """Delivers the bus's events to the listeners for that long."""
    context = GLib.MainContext.default()
    deadline = time.time() + seconds
    while time.time() < deadline:
        context.iteration(False)
        time.sleep(0.02)


def pump_until(condition, seconds=20):
    """Delivers events until condition() holds, within seconds; returns whether it does."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        pump(0.1)
    return condition()


def the_program(seconds=30):
    """The program's application on the bus; ends the script with a message when it is not there
    within seconds."""
    app = find_application("Torvane", seconds)
    if app is None:
        print("no application 'Torvane' on the accessibility bus")
        sys.exit(1)
    return app


def key(*keys):
    """Keys pressed through the X server, as a user presses them."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def window_shown(title):
    """The X window of a shown window whose title matches the pattern; None when there is none."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                            capture_output=True, text=True)
    found = result.stdout.split() if result.returncode == 0 else []
    return found[0] if found else None


def set_clipboard(text):
    """Puts text on the clipboard as another program does."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)
