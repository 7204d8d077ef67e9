#!/usr/bin/env python3
"""Where the real window's editor shows its text, as the window reports it over the AT-SPI bus:
after Ctrl+End on a text whose last line is long, the horizontal scroll bar that comes leaves the
caret's line in view; once a short text replaces the long line the bar goes; and Ctrl with the
wheel leaves the text at its size.
Usage: editor_view.py  (with the program running on the same session bus; keys and the wheel go
through xdotool and the clipboard through xclip, so DISPLAY must be set)"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find, key, pump, pump_until, set_clipboard, the_program  # noqa: E402

SCREEN = Atspi.CoordType.SCREEN


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def paste(text):
    set_clipboard(text)
    key("F6")


def horizontal_bar(node, depth=0):
    """The horizontal scroll bar under node (wider than high), shown or not; None when there is
    none."""
    if node is None or depth > 10:
        return None
    if node.get_role_name() == "scroll bar":
        extents = node.get_extents(SCREEN)
        if extents.width > extents.height:
            return node
    for i in range(node.get_child_count()):
        found = horizontal_bar(node.get_child_at_index(i), depth + 1)
        if found is not None:
            return found
    return None


def bar_shown(editor):
    editor.clear_cache()
    bar = horizontal_bar(editor)
    return bar if bar is not None and bar.get_state_set().contains(Atspi.StateType.SHOWING) \
        else None


def main():
    editor = find(the_program(), "Текст", "text")
    if editor is None:
        print("no editable text named 'Текст' in the window")
        return 1
    problems = []

    lines = "".join("line %d\n" % i for i in range(60)) + "x" * 400
    paste(lines)
    pump(1)
    if bar_shown(editor) is not None:
        problems.append("the bar shows before the long line has been seen")
    key("ctrl+End")
    if not pump_until(lambda: bar_shown(editor) is not None, 10):
        problems.append("no horizontal scroll bar after Ctrl+End on a long last line")
    else:
        # The caret's line is laid out, the bar has come, and the view has settled.
        pump(1)
        bar = bar_shown(editor).get_extents(SCREEN)
        caret = Atspi.Text.get_caret_offset(editor)
        box = Atspi.Text.get_character_extents(editor, caret - 1, SCREEN)
        if box.y + box.height > bar.y:
            problems.append("the caret's line (%d..%d) lies under the scroll bar (from %d)" %
                            (box.y, box.y + box.height, bar.y))

    paste("abc")
    if not pump_until(lambda: bar_shown(editor) is None, 10):
        problems.append("the horizontal scroll bar stays after 'abc' replaced the long line")

    before = Atspi.Text.get_character_extents(editor, 1, SCREEN)
    extent = editor.get_extents(SCREEN)
    xdotool("mousemove", str(extent.x + 40), str(extent.y + 40))
    xdotool("keydown", "ctrl")
    xdotool("click", "--repeat", "3", "--delay", "100", "4")
    xdotool("click", "5")
    xdotool("keyup", "ctrl")
    pump(1)
    after = Atspi.Text.get_character_extents(editor, 1, SCREEN)
    if (after.width, after.height) != (before.width, before.height):
        problems.append("Ctrl with the wheel zoomed: a character of %dx%d became %dx%d" %
                        (before.width, before.height, after.width, after.height))

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
