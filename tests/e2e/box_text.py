#!/usr/bin/env python3
"""Prints the text of the message box the program shows, read over the AT-SPI bus as a screen
reader reads it: the names of the labels of its shown alert or dialog, one a line. Prints nothing
when no box is shown.
Usage: box_text.py  (with the program running on the same session bus, its accessibility on)"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find_application  # noqa: E402


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def labels(node, found, depth=0):
    if node is None or depth > 30:
        return
    if node.get_role_name() == "label" and node.get_name():
        found.append(node.get_name())
    for i in range(node.get_child_count()):
        labels(node.get_child_at_index(i), found, depth + 1)


def main():
    app = find_application("Torvane", 20)
    if app is None:
        print("no application 'Torvane' on the accessibility bus", file=sys.stderr)
        return 1
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_role_name() in ("alert", "dialog") and shown(window):
            found = []
            labels(window, found)
            print("\n".join(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
