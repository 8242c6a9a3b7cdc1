# SPDX-License-Identifier: MIT
"""A minimal clipboard manager for the end-to-end tests, as freedesktop.org's clipboard
manager convention describes one and as GNOME's, xfce4-clipman or parcellite behave: it owns
CLIPBOARD_MANAGER, and when a program that is about to end asks it to SAVE_TARGETS, it
copies from that program the targets the request lists (in the property the request
names; all that the program offers when it names none) and nothing else, and from then on
serves those as the clipboard's owner.

Run on a display (DISPLAY set); prints "ready" once it owns CLIPBOARD_MANAGER, and "saved"
with the names of the targets it copied after each save. With --never-answers it owns
CLIPBOARD_MANAGER and answers nothing, as a manager that hangs.

`request` is also what a pasting program does, for the tests that read a selection's reply.
"""
import sys

from Xlib import X, display
from Xlib.protocol import event

# What a manager does not copy as data: the conversions every owner answers itself.
NOT_DATA = ("TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY")


def request(d, window, selection, target, into):
    """Asks the owner of `selection` for `target`, into the property `into` of `window`, and
    waits for its answer: the property read (its type, format and value), or None when the
    owner refused. Events that are not the answer are passed by."""
    window.convert_selection(selection, target, into, X.CurrentTime)
    d.flush()
    while True:
        e = d.next_event()
        if e.type == X.SelectionNotify and e.selection == selection and e.target == target:
            if e.property == X.NONE:
                return None
            p = window.get_full_property(into, X.AnyPropertyType)
            window.delete_property(into)
            d.flush()
            return p


def main():
    d = display.Display()
    screen = d.screen()
    window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
    atom = d.intern_atom
    clipboard, manager, save_targets, targets = (atom(n) for n in ("CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                                                                   "TARGETS"))
    incoming = atom("PLORVIK_TEST_CLIPBOARD")
    skipped = {atom(n) for n in NOT_DATA}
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

    def reply(e, prop):
        notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                       target=e.target, property=prop)
        e.requestor.send_event(notify)
        d.flush()

    while True:
        e = d.next_event()
        if e.type != X.SelectionRequest:
            continue
        if e.selection == manager and e.target == save_targets:
            listed = e.requestor.get_full_property(e.property, X.AnyPropertyType) if e.property != X.NONE else None
            if listed is None:
                offered = request(d, window, clipboard, targets, incoming)
                listed = offered.value if offered is not None else []
            else:
                listed = listed.value
            stored.clear()
            for target in listed:
                if target in skipped:
                    continue
                p = request(d, window, clipboard, target, incoming)
                if p is not None:
                    stored[target] = (p.property_type, p.format, p.value)
            window.set_selection_owner(clipboard, X.CurrentTime)
            print("saved", *(d.get_atom_name(a) for a in stored), flush=True)
            reply(e, e.property if e.property != X.NONE else save_targets)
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
