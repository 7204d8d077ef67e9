#!/usr/bin/env python3
"""Reads the editor over the AT-SPI bus as a screen reader would: its role and name, its whole
text through the text interface, and a character typed into it, seen both as a text-changed
event and in the text.
Usage: editor_reader.py EXPECTED-TEXT-FILE  (with the program running on the same session bus;
types through xdotool, so DISPLAY must be set)"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find, find_application, pump  # noqa: E402


def main():
    expected = open(sys.argv[1], encoding="utf-8").read()
    app = find_application("Torvane", 30)
    if app is None:
        print("no application 'Torvane' on the accessibility bus")
        return 1
    editor = find(app, "Текст", "text")
    if editor is None:
        print("no editable text named 'Текст' in the window")
        return 1
    problems = []
    states = editor.get_state_set()
    if not states.contains(Atspi.StateType.EDITABLE):
        problems.append("the editor is not announced as editable")
    count = Atspi.Text.get_character_count(editor)
    whole = Atspi.Text.get_text(editor, 0, count)
    if whole != expected:
        problems.append("whole text: %r, expected %r" % (whole[:200], expected[:200]))

    inserted = []

    def on_insert(event):
        inserted.append(event.any_data)

    listener = Atspi.EventListener.new(on_insert)
    listener.register("object:text-changed:insert")
    # The caret at the end of the text, then one character typed.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+End"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "50", "x"], check=True)
    deadline = time.time() + 20
    while time.time() < deadline and "x" not in inserted:
        pump(0.2)
    listener.deregister("object:text-changed:insert")
    if "x" not in inserted:
        problems.append("no text-changed event for the typed character: %r" % inserted)
    count = Atspi.Text.get_character_count(editor)
    after = Atspi.Text.get_text(editor, 0, count)
    if after != expected + "x":
        problems.append("text after typing: %r" % after[-200:])
    # Qt's bridge gives offsets as Qt counts them, in UTF-16 units: the emoji counts two.
    caret = Atspi.Text.get_caret_offset(editor)
    units = len(expected.encode("utf-16-le")) // 2
    if caret != units + 1:
        problems.append("caret at %d, expected %d" % (caret, units + 1))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
