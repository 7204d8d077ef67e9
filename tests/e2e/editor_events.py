#!/usr/bin/env python3
"""What a screen reader is told of the real window's editor over the AT-SPI bus, as it listens
while the user works by keyboard: each command that replaces the whole text (F6, F9, F4 and an
open with F3) sends the text-changed events of what went and what came and a caret event; Shift+End
sends a caret event besides the selection's; a text asked for beyond its end comes back whole up to
its end; and the main window is a frame.
Usage: editor_events.py FILE-TO-OPEN  (with the program running on the same session bus; keys go
through xdotool and the clipboard through xclip, so DISPLAY must be set)"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import (find, key, pump, pump_until, set_clipboard, the_program,  # noqa: E402
                           window_shown)

TITLE = "Torvane  ver 1.0"


class Heard:
    """The editor's events as a screen reader hears them: (kind, detail) in their order."""

    KINDS = ("object:text-changed:insert", "object:text-changed:delete",
             "object:text-caret-moved", "object:text-selection-changed")

    def __init__(self, editor):
        self.editor = editor
        self.events = []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in self.KINDS:
            self.listener.register(kind)

    def stop(self):
        for kind in self.KINDS:
            self.listener.deregister(kind)

    def on_event(self, event):
        if event.source is None or event.source.get_name() != "Текст":
            return
        kind = event.type
        if kind.startswith("object:text-changed"):
            self.events.append((kind.rsplit(":", 1)[1], event.any_data))
        elif kind == "object:text-caret-moved":
            self.events.append(("caret", event.detail1))
        else:
            self.events.append(("selection", None))

    def clear(self):
        pump(0.5)
        self.events = []

    def after(self, action, expected, what, problems):
        """Runs action, then waits until every (kind, detail) of expected has been heard (a
        detail of None matches any)."""
        self.clear()
        action()

        def heard_all():
            return all(any(kind == k and (detail is None or detail == d)
                           for k, d in self.events) for kind, detail in expected)

        if not pump_until(heard_all, 20):
            problems.append("%s: heard %r, expected %r" % (what, self.events[-8:], expected))


def main():
    opened = open(sys.argv[1], encoding="utf-8").read()
    app = the_program()
    problems = []
    frame = find(app, TITLE, "frame")
    if frame is None:
        roles = [(app.get_child_at_index(i).get_name(), app.get_child_at_index(i).get_role_name())
                 for i in range(app.get_child_count())]
        problems.append("the main window is no frame: %r" % roles)
    editor = find(app, "Текст", "text")
    if editor is None:
        print("no editable text named 'Текст' in the window")
        return 1
    heard = Heard(editor)

    set_clipboard("first\nsecond")
    heard.after(lambda: key("F6"), [("insert", "first\nsecond"), ("caret", 0)], "F6", problems)
    heard.after(lambda: key("F9"), [("delete", "first\nsecond"),
                                    ("insert", "1. first\n2. second\n"), ("caret", 0)],
                "F9", problems)
    heard.after(lambda: key("F4"), [("delete", "1. first\n2. second\n"), ("caret", 0)],
                "F4", problems)

    def open_file():
        key("F3")
        deadline = time.time() + 20
        dialog = None
        while dialog is None and time.time() < deadline:
            dialog = window_shown("^Open$")
            time.sleep(0.2)
        if dialog is None:
            return
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=True)
        time.sleep(0.3)
        key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "10", sys.argv[1]], check=True)
        key("Return")

    heard.after(open_file, [("insert", opened), ("caret", 0)], "F3", problems)
    window = window_shown("^%s$" % TITLE)
    if window:
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        time.sleep(0.3)

    # 29 characters, asked for up to 50.
    text = "twenty-nine characters, fine."
    set_clipboard(text)
    heard.after(lambda: key("F6"), [("insert", text)], "F6 of the short text", problems)
    whole = Atspi.Text.get_text(editor, 0, 50)
    if whole != text:
        problems.append("get_text(0, 50) on %d characters: %r" % (len(text), whole))

    key("ctrl+Home")
    heard.after(lambda: key("shift+End"), [("selection", None), ("caret", len(text))],
                "Shift+End", problems)

    heard.stop()
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
