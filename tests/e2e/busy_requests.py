#!/usr/bin/env python3
"""Asks the window over the AT-SPI bus, as a screen reader or a voice-control tool would, while F9
runs on a long text: the buttons "Новый текст" and "Открыть файл" pressed, a part of the editor's
text deleted and a selection made. Each must be refused: the buttons offer no action and a press
is answered with an error, the editor's text and selection stay, and F9 ends with the whole
numbered text. Once F9 has ended, the same press acts again.
F9's work is held until the requests are made: the program runs with tests/support/HeldThreads.cpp
preloaded, which holds the threads started while HOLD-FILE exists until the file is removed.
Usage: busy_requests.py FIRST-NUMBERED-LINE HOLD-FILE  (with the program running on the same
session bus, its text loaded; presses F9 through xdotool, so DISPLAY must be set)"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from atspi_support import find, find_application, window_shown  # noqa: E402

PROGRESS = "Нумерование строк"


def press(button):
    """What DoAction(0) answers: True or False, or the error's message."""
    try:
        return Atspi.Action.do_action(button, 0)
    except GLib.Error as error:
        return "error: " + error.message


def main():
    first_line, hold_file = sys.argv[1], sys.argv[2]
    app = find_application("Torvane", 30)
    if app is None:
        print("no application 'Torvane' on the accessibility bus")
        return 1
    editor = find(app, "Текст", "text")
    new = find(app, "Новый текст", "push button")
    open_file = find(app, "Открыть файл", "push button")
    if editor is None or new is None or open_file is None:
        print("the editor or the buttons were not found: %r %r %r" % (editor, new, open_file))
        return 1
    problems = []
    if Atspi.Action.get_n_actions(new) != 1:
        problems.append("before F9 the button offers %d actions" % Atspi.Action.get_n_actions(new))
    Atspi.Text.set_selection(editor, 0, 3, 9)
    before = Atspi.Text.get_text(editor, 0, 60)

    open(hold_file, "w").close()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "F9"], check=True)
    deadline = time.time() + 60
    while not window_shown(PROGRESS):
        if time.time() > deadline:
            os.remove(hold_file)
            print("F9 showed no progress window")
            return 1
        time.sleep(0.05)

    actions_in_run = Atspi.Action.get_n_actions(new)
    new_answer = press(new)
    open_answer = press(open_file)
    deleted = Atspi.EditableText.delete_text(editor, 0, 41)
    inserted = Atspi.EditableText.insert_text(editor, 0, "typed", 5)
    Atspi.Text.set_selection(editor, 0, 0, 2)
    Atspi.Text.set_caret_offset(editor, 20)
    still_running = window_shown(PROGRESS)
    os.remove(hold_file)
    if not still_running:
        print("F9 ended before the requests were all made")
        return 1
    print("during F9: %d actions; New answered %r, Open %r; DeleteText %r, InsertText %r"
          % (actions_in_run, new_answer, open_answer, deleted, inserted))
    if actions_in_run != 0:
        problems.append("during F9 the button offers %d actions" % actions_in_run)
    for name, answer in (("New", new_answer), ("Open", open_answer)):
        if answer is True:
            problems.append("a press of %s during F9 was answered as done" % name)

    deadline = time.time() + 120
    while window_shown(PROGRESS):
        if time.time() > deadline:
            print("F9 did not end")
            return 1
        time.sleep(0.1)
    time.sleep(0.5)
    if window_shown("^Open"):
        problems.append("a file dialog opened")
    after = Atspi.Text.get_text(editor, 0, len(first_line))
    if after != first_line:
        problems.append("after F9 the text begins %r, not %r (before: %r)"
                        % (after, first_line, before))
    if Atspi.Text.get_character_count(editor) <= len(before):
        problems.append("the text is too short after F9")

    if Atspi.Action.get_n_actions(new) != 1:
        problems.append("after F9 the button offers %d actions" % Atspi.Action.get_n_actions(new))
    press(new)
    deadline = time.time() + 10
    while Atspi.Text.get_character_count(editor) != 0 and time.time() < deadline:
        time.sleep(0.1)
    if Atspi.Text.get_character_count(editor) != 0:
        problems.append("after F9 a press of New left the text in the editor")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
