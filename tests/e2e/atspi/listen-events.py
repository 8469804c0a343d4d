#!/usr/bin/python3
"""Prints the events of application APP a screen reader would hear, one a
line, until it is killed:

    <type> | <detail1> | <source role> | <source name> | <any data>

listen-events.py APP: prints "listening" once its listeners are in place.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP = sys.argv[1]
TYPES = [
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:children-changed",
    "object:text-changed",
    "object:text-caret-moved",
    "window:activate",
    "window:deactivate",
    "window:create",
    "window:destroy",
    "focus:",
]


def heard(event):
    try:
        source = event.source
        app = source.get_application()
        if app is None or app.get_name() != APP:
            return
        data = event.any_data
        if isinstance(data, Atspi.Accessible):
            data = "%s %s" % (data.get_role_name(), data.get_name())
        print("%s | %d | %s | %s | %s" % (event.type, event.detail1, source.get_role_name(),
                                         source.get_name(), data), flush=True)
    except Exception as e:  # an object gone in the meantime
        print("%s | gone | %s" % (event.type, e), flush=True)


listener = Atspi.EventListener.new(heard)
for t in TYPES:
    listener.register(t)
print("listening", flush=True)
Atspi.event_main()
