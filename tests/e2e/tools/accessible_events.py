#!/usr/bin/python3
"""Prints, one JSON line each, what programs on the session's accessibility bus show and hide, as
a screen reader learns it: an accessible coming on screen or leaving it, with its role, name, states
and place on the screen, and for an entry of a menu, every entry of that menu. Menus and tooltips
are windows of their own that no program lists among its windows, so their events are the one way
to read them. Prints {"ready": true} once it listens."""
import json

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MENU_ENTRIES = {"menu item", "check menu item", "radio menu item", "separator", "tearoff menu item"}


def states_of(node):
    states = node.get_state_set()
    return [Atspi.StateType(value).value_nick for value in range(Atspi.StateType.LAST_DEFINED)
            if states.contains(Atspi.StateType(value))]


def described(node):
    # A long-lived reader caches what it read of an accessible: a menu shown again may have changed.
    node.clear_cache()
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return {"role": node.get_role_name(), "name": node.get_name(), "states": states_of(node),
            "place": {"x": box.x, "y": box.y, "width": box.width, "height": box.height}}


def on_showing(event):
    # An accessible can go while it is read (a menu closing): what is gone is left out.
    try:
        line = {"shown": bool(event.detail1), **described(event.source)}
        menu = event.source.get_parent()
        if line["role"] in MENU_ENTRIES and menu is not None:
            line["entries"] = [described(menu.get_child_at_index(i)) for i in range(menu.get_child_count())]
    except GLib.Error:
        return
    print(json.dumps(line), flush=True)


listener = Atspi.EventListener.new(on_showing)
listener.register("object:state-changed:showing")
print(json.dumps({"ready": True}), flush=True)
Atspi.event_main()
