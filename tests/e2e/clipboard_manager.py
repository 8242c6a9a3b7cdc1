# SPDX-License-Identifier: MIT
"""A minimal clipboard manager for the end-to-end tests, as freedesktop.org's clipboard
manager convention describes one: it owns CLIPBOARD_MANAGER, and when a program that is
about to end asks it to SAVE_TARGETS, it copies the clipboard's text and PNG image from
that program and from then on serves them as the clipboard's owner.

Run on a display (DISPLAY set); prints "ready" once it owns CLIPBOARD_MANAGER. With
--never-answers it owns CLIPBOARD_MANAGER and answers nothing, as a manager that hangs.
"""
import sys

from Xlib import X, display
from Xlib.protocol import event

KEPT = ("UTF8_STRING", "image/png")


def main():
    d = display.Display()
    screen = d.screen()
    window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
    atom = d.intern_atom
    clipboard, manager, save_targets, targets = (atom(n) for n in ("CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                                                                   "TARGETS"))
    incoming = atom("PLORVIK_TEST_CLIPBOARD")
    window.set_selection_owner(manager, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(manager) != window:
        print("CLIPBOARD_MANAGER is owned already", file=sys.stderr)
        return 1
    print("ready", flush=True)
    if "--never-answers" in sys.argv[1:]:
        while True:
            d.next_event()
    stored = {}  # target atom -> (type atom, format, value)

    def fetch(target):
        window.convert_selection(clipboard, target, incoming, X.CurrentTime)
        d.flush()
        while True:
            e = d.next_event()
            if e.type == X.SelectionNotify and e.selection == clipboard:
                if e.property == X.NONE:
                    return None
                p = window.get_full_property(incoming, X.AnyPropertyType)
                window.delete_property(incoming)
                return p

    def reply(request, prop):
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                       target=request.target, property=prop)
        request.requestor.send_event(notify)
        d.flush()

    while True:
        e = d.next_event()
        if e.type != X.SelectionRequest:
            continue
        if e.selection == manager and e.target == save_targets:
            offered = fetch(targets)
            names = [d.get_atom_name(a) for a in offered.value] if offered is not None else []
            for name in KEPT:
                if name in names:
                    p = fetch(atom(name))
                    if p is not None:
                        stored[atom(name)] = (p.property_type, p.format, p.value)
            window.set_selection_owner(clipboard, X.CurrentTime)
            reply(e, e.property or save_targets)
        elif e.selection == clipboard and e.target == targets:
            e.requestor.change_property(e.property, atom("ATOM"), 32, [targets, *stored])
            reply(e, e.property)
        elif e.selection == clipboard and e.target in stored:
            kind, fmt, value = stored[e.target]
            e.requestor.change_property(e.property, kind, fmt, value)
            reply(e, e.property)
        else:
            reply(e, X.NONE)


if __name__ == "__main__":
    sys.exit(main())
