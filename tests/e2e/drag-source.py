#!/usr/bin/python3
# A file manager's drag, in a few lines: a small window at the screen's top left that
# offers one file as text/uri-list to whatever it is dropped on (or, given --text,
# a piece of plain text, as an editor's selection is dragged), and quits when the
# drag ends. Prints "ready" once the window is on screen.
#   drag-source.py <file> | --text <text>
import sys

import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk

as_text = sys.argv[1] == "--text"

window = Gtk.Window(title="drag source")
window.set_default_size(160, 90)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)

box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
if as_text:
    box.drag_source_add_text_targets()
    box.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_text(sys.argv[2], -1))
else:
    uri = GLib.filename_to_uri(sys.argv[1], None)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_uris([uri]))
box.connect("drag-end", lambda *_: GLib.timeout_add(300, Gtk.main_quit))
box.connect("drag-failed", lambda _w, _ctx, result: print("failed", result, flush=True))
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.show_all()
Gtk.main()
