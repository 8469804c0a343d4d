#!/usr/bin/python3
"""Reads an application's tree through the AT-SPI registry, as a screen
reader does, and prints one line per node:

    <depth> <role> | <name> | <description> | <states> | x y w h | <text> | <actions>

read-tree.py APP [--wait SECONDS] [--absent] [--do NAME]: APP is the
application's name. With --absent it waits for the application to be gone
from the registry; with --do it runs the first action of the first node
named NAME instead of printing.
"""
import sys
import time

import gi
import gi.repository.GLib

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_app(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def line(node, depth):
    role = node.get_role_name()
    states = node.get_state_set().get_states()
    names = sorted(Atspi.StateType(s).value_nick for s in states)
    ext = "- - - -"
    text = ""
    actions = ""
    ifaces = node.get_interfaces()
    if "Component" in ifaces:
        e = node.get_extents(Atspi.CoordType.SCREEN)
        ext = "%d %d %d %d" % (e.x, e.y, e.width, e.height)
    if "Text" in ifaces:
        t = node.get_text_iface()
        text = Atspi.Text.get_text(t, 0, -1)
        caret = Atspi.Text.get_caret_offset(t)
        if caret >= 0:
            text += " [caret %d" % caret
            if Atspi.Text.get_n_selections(t) > 0:
                r = Atspi.Text.get_selection(t, 0)
                text += " sel %d-%d" % (r.start_offset, r.end_offset)
            text += "]"
    if "Action" in ifaces:
        a = node.get_action_iface()
        parts = []
        for i in range(Atspi.Action.get_n_actions(a)):
            key = Atspi.Action.get_key_binding(a, i)
            parts.append(Atspi.Action.get_action_name(a, i) + (("=" + key) if key else ""))
        actions = ",".join(parts)
    if "Table" in ifaces:
        t = node.get_table_iface()
        actions += "table %dx%d" % (Atspi.Table.get_n_rows(t), Atspi.Table.get_n_columns(t))
    return "%d %s | %s | %s | %s | %s | %s | %s" % (
        depth, role, node.get_name(), node.get_description(), ",".join(names), ext, text, actions)


def dump(node, depth, out):
    try:
        out.append(line(node, depth))
        count = node.get_child_count()
    except gi.repository.GLib.Error as e:
        # A window busy in a modal wait answers nothing for a while.
        out.append("%d gone | %s" % (depth, e.message))
        return
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            dump(child, depth + 1, out)


def find(node, name):
    try:
        if node.get_name() == name:
            return node
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return None
    for i in range(count):
        child = node.get_child_at_index(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    name = sys.argv[1]
    wait = 10.0
    absent = "--absent" in sys.argv
    if "--wait" in sys.argv:
        wait = float(sys.argv[sys.argv.index("--wait") + 1])
    deadline = time.monotonic() + wait
    while True:
        app = find_app(name)
        if absent and app is None:
            return 0
        if not absent and app is not None and app.get_child_count() > 0:
            break
        if time.monotonic() > deadline:
            print("no application %s in the registry" % name if not absent
                  else "%s still in the registry" % name, file=sys.stderr)
            return 1
        time.sleep(0.1)
    if "--do" in sys.argv:
        name = sys.argv[sys.argv.index("--do") + 1]
        node = find(app, name)
        if node is None or not Atspi.Action.do_action(node.get_action_iface(), 0):
            print("no action for %s" % name, file=sys.stderr)
            return 1
        return 0
    out = []
    dump(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
