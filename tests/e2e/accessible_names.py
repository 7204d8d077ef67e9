#!/usr/bin/env python3
"""Reads the main window's accessibility tree over the AT-SPI bus, as a screen reader would,
and checks the names it would say: the toolbar buttons by their hints' words, the two fields by
their labels, the editor by name, and no trace of the hidden shortcut menu.
Usage: accessible_names.py  (with the program running on the same session bus)"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_support import find_application  # noqa: E402

BUTTONS = ["Новый текст", "Открыть файл", "Сохранить файл", "Копировать весь текст в буфер",
           "Вставить из буфера вместо текста", "Нумеровать строки", "Помощь к программе",
           "Выход из программы"]


def walk(node, found, depth=0):
    if node is None or depth > 30:
        return
    # What is not on screen (the toolbar's hidden overflow button) a screen reader passes over.
    if node.get_state_set().contains(Atspi.StateType.VISIBLE):
        found.append((node.get_role_name(), node.get_name() or ""))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), found, depth + 1)


def walk_all(node, menus, depth=0):
    """Every menu anywhere in the tree, shown or not: a hidden menu bar must not be there."""
    if node is None or depth > 30:
        return
    if node.get_role_name().startswith("menu"):
        menus.append((node.get_role_name(), node.get_name() or ""))
    for i in range(node.get_child_count()):
        walk_all(node.get_child_at_index(i), menus, depth + 1)


def main():
    app = find_application("Torvane", 20)
    if app is None:
        print("no application 'Torvane' on the accessibility bus")
        return 1
    found = []
    walk(app, found)
    problems = []
    buttons = [name for role, name in found if role == "push button"]
    if buttons != BUTTONS:
        problems.append("toolbar buttons: %r" % buttons)
    texts = [name for role, name in found if role in ("text", "entry", "editbar")]
    for name in ("До номера", "После ном.", "Текст"):
        if name not in texts:
            problems.append("no text field named %r among %r" % (name, texts))
    menus = []
    walk_all(app, menus)
    if menus:
        problems.append("the hidden menu is announced: %r" % menus)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
