#!/usr/bin/env python3
"""Waits until the main window's status line, read over the AT-SPI bus as a screen reader would,
says the expected text, and prints what it says when it does not within ten seconds.
Usage: status_line.py EXPECTED  (with the program running on the same session bus)"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find_application  # noqa: E402


def labels(node, found, depth=0):
    if node is None or depth > 30:
        return
    if node.get_role_name() == "label":
        found.append(node.get_name() or "")
    for i in range(node.get_child_count()):
        labels(node.get_child_at_index(i), found, depth + 1)


def main():
    expected = sys.argv[1]
    found = []
    deadline = time.time() + 10
    while time.time() < deadline:
        found = []
        app = find_application("Torvane")
        if app is not None:
            # The status line changes after it was first read: read it anew each time.
            app.clear_cache()
            labels(app, found)
            if expected in found:
                return 0
        time.sleep(0.3)
    print("the labels say %r, not %r" % (found, expected))
    return 1


if __name__ == "__main__":
    sys.exit(main())
