#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the program's accessibility tree as a screen reader does (AT-SPI, through Debian's
# pyatspi): the counters of the board it was opened on, then the focused cell after Shift+Tab
# and an arrow key. Usage: atspi_tree.py PID COUNTER-NAME... -- CELL-NAME
# Exits 0 when all is found, 1 with what was seen otherwise.
import os
import subprocess
import sys
import time

import pyatspi

# A hang guard, never a verdict on speed: the tree is read again until it shows what is
# looked for or this many seconds have passed.
HANG_GUARD = float(os.environ.get("ATSPI_HANG_GUARD", "60"))


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def wait_for(what, find, seen=lambda: ""):
    deadline = time.monotonic() + HANG_GUARD
    while True:
        found = find()
        if found:
            return found
        if time.monotonic() > deadline:
            sys.exit(f"not found within the hang guard: {what}\nseen: {seen()}")
        time.sleep(0.2)


def main():
    args = sys.argv[1:]
    pid = int(args[0])
    split = args.index("--")
    counters = args[1:split]
    cell_name = args[split + 1]

    app = wait_for("the program on the accessibility bus", lambda: application(pid))

    def label_names():
        return {node.name for node in walk(app) if node.getRoleName() == "label"}

    wait_for(f"the counters {counters}",
             lambda: all(name in label_names() for name in counters), label_names)
    for name in counters:
        print(f"counter: {name}")

    # The keyboard's way to the board: Shift+Tab from the first button, then one arrow key.
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "shift+Tab", "Right"], check=True)

    def focused_cell():
        for node in walk(app):
            if node.getRoleName() == "table cell" and \
                    node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
        return None

    def focused():
        return [f"{node.getRoleName()} '{node.name}'" for node in walk(app)
                if node.getState().contains(pyatspi.STATE_FOCUSED)]

    cell = wait_for("a focused table cell", focused_cell, focused)
    print(f"focused: {cell.getRoleName()} '{cell.name}' in '{cell.parent.name}'")
    if cell.name != cell_name:
        sys.exit(f"the focused cell is '{cell.name}', not '{cell_name}'")


if __name__ == "__main__":
    main()
