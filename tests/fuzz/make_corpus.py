#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Writes the fuzz target's seed inputs into tests/fuzz/corpus: one view and a few events of
# each kind, as plot_fuzz.cpp decodes them, so that a bounded run starts from inputs that
# reach every event. Run it again after changing how plot_fuzz.cpp reads its input.
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

# Awkward doubles by their tag in Input::number.
NAN, INF, NINF, ZERO, NZERO = 14, 12, 13, 0, 1


def small(v):
    """A sample value on the grid of eighths in [-2, 6)."""
    return bytes([max(0, min(63, round((v + 2) * 8)))])


def raw(v):
    return bytes([255]) + struct.pack("<d", v)


def area(w, h, quarters=0):
    return struct.pack("<H", w) + bytes([quarters]) + struct.pack("<H", h)


def header(w, h, samples, char_width=7, line_height=13):
    out = bytes([1, char_width - 1, line_height - 1]) + area(w, h) + bytes([len(samples)])
    for x, y in samples:
        out += (x if isinstance(x, bytes) else small(x)) + (y if isinstance(y, bytes) else small(y))
    return out


def event(kind, where=100, flags=0, extra=b""):
    return bytes([kind, where, flags]) + extra


MOVE, PRESS, RELEASE, DOUBLE, WHEEL, QUEUE, FLUSH, SIDEWAYS, QUEUE_SIDEWAYS = 1, 3, 4, 5, 6, 7, 8, 9, 10
KEY, MENU, LEFT, THRESHOLD, RESET, MARKS, SAY, SAID, RESIZE, SET_VIEW = 11, 13, 14, 15, 16, 17, 18, 19, 0, 22
RIGHT, SHIFT, CTRL = 4, 1, 2

parabola = [(i / 4, 4 - (i / 4) ** 2 / 2) for i in range(12)]
odd = [(1, 2), (bytes([NAN]), 1), (0.5, bytes([INF])), (1, 2), (1, 2), (-1, 0), (3, -1), (bytes([NINF]), 0),
       (2, 2), (0.5, 0.5), (0.5, 0.5), (raw(1e300), 1), (raw(-1e300), 2)]


def seeds():
    s = {}
    s["moves"] = header(640, 480, parabola) + b"".join(event(MOVE, w) for w in (0, 45, 100, 150, 219, 30, 60))
    s["keys"] = header(640, 480, parabola) + b"".join(event(KEY, 50, k) for k in range(17)) + b"".join(
        event(KEY, 50, k | SHIFT | CTRL) for k in range(0, 16, 3))
    s["ctrl_keys"] = header(640, 480, parabola) + b"".join(event(KEY, 50, k | CTRL) for k in (8, 9, 10, 11, 12))
    s["pan"] = header(640, 480, parabola) + event(PRESS, 100) + b"".join(event(MOVE, w) for w in (101, 103, 125, 170)) + event(RELEASE, 170)
    s["band"] = header(640, 480, parabola) + event(PRESS, 30, RIGHT) + b"".join(event(MOVE, w) for w in (31, 75, 120)) + event(RELEASE, 120, RIGHT)
    s["band_shift"] = header(800, 600, parabola) + event(PRESS, 30, RIGHT | SHIFT) + event(MOVE, 99) + event(RELEASE, 99, RIGHT)
    s["drag_escape"] = header(640, 480, parabola) + event(PRESS, 30) + event(MOVE, 99) + event(KEY, 99, 15) + event(RELEASE, 99)
    s["click"] = header(640, 480, parabola) + event(PRESS, 77) + event(RELEASE, 77) + event(PRESS, 77, RIGHT) + event(RELEASE, 77, RIGHT)
    s["double"] = header(640, 480, parabola) + event(WHEEL, 100, 0xf0) + event(DOUBLE, 100) + event(DOUBLE, 100, RIGHT)
    s["wheel"] = header(640, 480, parabola) + b"".join(event(WHEEL, 90, f) for f in (0xf0, 0x00 | SHIFT, 0xa0 | CTRL, 0x30 | SHIFT | CTRL))
    s["wheel_odd"] = header(640, 480, parabola) + event(WHEEL, 90, 8, bytes([NAN])) + event(WHEEL, 90, 8, bytes([INF])) + event(WHEEL, 90, 8, raw(1e-300))
    s["queued"] = header(640, 480, parabola) + event(QUEUE, 90, 0xf0) + event(QUEUE, 91, 0xf0) + event(QUEUE, 92, 0xf0 | CTRL) + event(MOVE, 40) + event(FLUSH)
    s["sideways"] = header(640, 480, parabola) + event(SIDEWAYS, 90, 0xf0) + event(QUEUE_SIDEWAYS, 90, 0x20) + event(QUEUE, 90, 0xf0) + event(FLUSH)
    s["menu"] = header(640, 480, parabola) + event(MOVE, 60) + b"".join(event(MENU, 60, k) for k in (3, 3, 4, 0, 1, 2, 5, 6, 7))
    s["set_view"] = header(640, 480, parabola) + event(SET_VIEW, 0, 0, raw(0.25) + raw(1.5) + raw(1) + raw(3)) + event(MOVE, 70) + event(SET_VIEW, 0, 0, bytes([NAN, 0, 1, 2])) + event(SET_VIEW, 0, 0, raw(2) + raw(2) + raw(-1e300) + raw(1e300))
    s["odd_samples"] = header(640, 480, odd) + b"".join(event(MOVE, w) for w in (0, 50, 110, 200)) + event(KEY, 0, 1) + event(WHEEL, 50, 0xf0)
    s["one_sample"] = header(500, 400, [(1, 1)]) + event(MOVE, 110) + event(KEY, 0, 0) + event(WHEEL, 110, 0xf0)
    s["no_samples"] = header(500, 400, []) + event(MOVE, 110) + event(KEY, 0, 4) + event(PRESS, 5) + event(MOVE, 90) + event(RELEASE, 90)
    s["all_unplottable"] = header(500, 400, [(bytes([NAN]), 1), (2, bytes([INF]))]) + event(MOVE, 110) + event(KEY, 0, 6)
    s["resizes"] = header(0, 0, parabola) + event(MOVE, 50) + event(RESIZE, 0, 0, area(640, 480)) + event(RESIZE, 0, 0, area(3, 2, 3)) + event(MOVE, 50) + event(RESIZE, 0, 0, area(1600, 1200)) + event(RESIZE, 0, 0, area(120, 90, 1))
    s["long"] = header(640, 480, []) [:-1] + bytes([200, 4]) + small(1) + small(2) + small(-1) + small(0) + small(3) + small(1) + small(2) + small(5) + small(0.125) + event(MOVE, 60) + event(MARKS, 60, 1) + event(MARKS, 60, 0) + event(MOVE, 61) + event(WHEEL, 61, 0xf0) + event(MARKS, 61, 0)
    s["announce"] = header(640, 480, parabola) + event(MOVE, 40) + event(SAY) + event(MOVE, 41) + event(SAY) + b"".join(event(SAID, 0, k) for k in range(6))
    s["threshold"] = header(640, 480, parabola) + event(THRESHOLD, 0, 0, bytes([NAN, 2])) + event(PRESS, 50) + event(MOVE, 51) + event(RELEASE, 51) + event(THRESHOLD, 0, 0, raw(40.0) + raw(0.25)) + event(PRESS, 50) + event(MOVE, 52) + event(RELEASE, 52)
    s["reset"] = header(640, 480, parabola) + event(WHEEL, 100, 0xf0) + event(RESET, 0, 1) + event(RESET, 0, 0) + event(LEFT) + event(MOVE, 225, 0, raw(1e9) + raw(-3))
    # The layout, palette and long-series checks, each with one input of its own.
    s["layout"] = bytes([0, 13]) + raw(0.0) + raw(9.5) + struct.pack("<HH", 640, 480) + bytes([6, 12, 5]) + b"".join(raw(v) for v in (0, 0, 1, -10, 2, -40, 0.5, 3, 1, 1))
    s["layout_tiny"] = bytes([4, 1]) + raw(-1e300) + raw(1e300) + struct.pack("<HH", 9, 7) + bytes([1, 1, 3]) + bytes([14, 12, 0, 1, 2, 3])
    return s


def main():
    os.makedirs(HERE, exist_ok=True)
    for name in os.listdir(HERE):
        os.remove(os.path.join(HERE, name))
    for name, data in seeds().items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


main()
