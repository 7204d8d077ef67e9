#!/usr/bin/env python3
"""The help window as a keyboard and screen-reader user meets it over the AT-SPI bus: a dialog
whose help text has a name and starts its caret on the first line that says something, and whose
two links take the focus from Tab and open their targets with Enter.
Usage: help_reader.py OPENED-FILE  (with the program running on the same session bus and the
desktop's opener replaced by one that writes each target it is given to OPENED-FILE; keys go
through xdotool, so DISPLAY must be set)"""
import os
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find, key, pump_until, the_program  # noqa: E402

LINKS = ["Torvane Project", "Torvane.Example.org"]
TARGET = "http://torvane.example.org"


def focused(node):
    return node.get_state_set().contains(Atspi.StateType.FOCUSED)


def main():
    opened_file = sys.argv[1]
    app = the_program()
    key("F1")
    dialog = None
    deadline = time.time() + 20
    while dialog is None and time.time() < deadline:
        app.clear_cache()
        dialog = find(app, "Помощь", "dialog")
        time.sleep(0.3)
    if dialog is None:
        print("no dialog named 'Помощь'")
        return 1
    problems = []
    help_text = find(dialog, "Помощь", "text")
    if help_text is None:
        problems.append("the help text has no name")
    elif not pump_until(lambda: focused(help_text), 10):
        problems.append("the help text does not have the focus")
    else:
        # What a screen reader reads as the text takes the focus: the caret's line.
        caret = Atspi.Text.get_caret_offset(help_text)
        # The call Qt's bridge answers (the newer one, by granularity, it does not).
        warnings.simplefilter("ignore", DeprecationWarning)
        line = Atspi.Text.get_text_at_offset(help_text, caret,
                                             Atspi.TextBoundaryType.LINE_START).content
        if not line.strip().startswith("Программа"):
            problems.append("the caret's line reads %r" % line)

    links = [find(dialog, name, "link") for name in LINKS]
    for name, link in zip(LINKS, links):
        if link is None:
            problems.append("no link named %r" % name)
        elif not link.get_state_set().contains(Atspi.StateType.FOCUSABLE):
            problems.append("the link %r cannot take the focus" % name)
    if None not in links:
        for link in links:
            key("Tab")
            if not pump_until(lambda: focused(link), 10):
                problems.append("Tab did not bring the focus to %r" % link.get_name())
        key("Return")
        if not pump_until(lambda: os.path.exists(opened_file) and
                          TARGET in open(opened_file).read(), 20):
            problems.append("Enter on the site's link opened %r" %
                            (open(opened_file).read() if os.path.exists(opened_file) else None))
    key("Escape")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
