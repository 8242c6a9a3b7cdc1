#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draws plorvik's icon, a falling parabola on a small graph, and writes every form of it:
plorvik.ico (32x32 and 16x16, 16 colours) for Windows, and the hicolor PNGs (16, 32, 48 px)
and SVG for Linux. The picture is defined once, in a 0..1 square with y pointing down.

Run from anywhere:  /usr/bin/python3 resources/make_icons.py [--out DIR | --check]
The output is byte-for-byte reproducible; the files it writes are checked in next to it, and
--check (a CTest test) fails when they are not what this script makes.
Standard library only.
"""
import argparse
import math
import os
import struct
import sys
import zlib

# ---- The picture ---------------------------------------------------------------------------

WHITE = (255, 255, 255)
PAPER = (246, 248, 252)     # the graph's background, a little cooler than white
FRAME = (150, 160, 175)     # the square's outline, so it stands out on a white desktop
AXIS = (40, 40, 48)         # the axes, as dark as the graph's
CURVE = (0, 80, 220)        # the parabola, a strong blue

CORNER_RADIUS = 0.14        # of the rounded square, which fills the whole icon
FRAME_WIDTH = 0.045
AXIS_WIDTH = 0.065
CURVE_WIDTH = 0.11
ORIGIN = (0.22, 0.80)       # where the axes meet
AXIS_END_X = 0.82           # right end of the x axis
AXIS_END_Y = 0.18           # top end of the y axis
CURVE_START = (0.32, 0.24)  # the parabola's top, where its tangent is level
CURVE_END = (0.80, 0.66)


def curve_points(n=48):
    """The falling half of a parabola, y growing as t^2 from CURVE_START to CURVE_END.
    It is exactly the quadratic Bezier curve that svg() draws."""
    (x0, y0), (x1, y1) = CURVE_START, CURVE_END
    return [(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t * t)
            for t in (i / (n - 1) for i in range(n))]


# Strokes in drawing order: (points, width, colour, snap). A snapped stroke is axis-aligned;
# the rasteriser puts its edges on pixel boundaries so that axes stay crisp at 16 px.
def strokes():
    ox, oy = ORIGIN
    return [
        ([(ox, AXIS_END_Y), (ox, oy), (AXIS_END_X, oy)], AXIS_WIDTH, AXIS, True),
        (curve_points(), CURVE_WIDTH, CURVE, False),
    ]


# ---- Rasterising ---------------------------------------------------------------------------

SUPERSAMPLE = 8  # samples per pixel along each axis


def snap(c, width_px):
    """The centre of a line width_px wide near c, with both edges on pixel boundaries."""
    return math.floor(c - width_px / 2 + 0.5) + width_px / 2


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside_rounded_square(px, py, size, radius):
    # Distance from the point to the inner square the corners are drawn around.
    qx = max(radius - px, 0.0, px - (size - radius))
    qy = max(radius - py, 0.0, py - (size - radius))
    return qx * qx + qy * qy <= radius * radius


def pixel_strokes(size):
    """The strokes in pixel units: at least one pixel wide, snapped ones pixel-aligned."""
    result = []
    for points, width, colour, snapped in strokes():
        w = max(1.0, width * size)
        if snapped:
            w = float(max(1, round(w)))
            pts = [(snap(x * size, w), snap(y * size, w)) for x, y in points]
        else:
            pts = [(x * size, y * size) for x, y in points]
        segments = list(zip(pts, pts[1:]))
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        box = (min(xs) - w, min(ys) - w, max(xs) + w, max(ys) + w)
        result.append((segments, w / 2, colour, box, snapped))
    return result


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def render(size):
    """The icon at size x size: rows of (r, g, b, a) with components 0..255."""
    radius = CORNER_RADIUS * size
    frame = max(1.0, FRAME_WIDTH * size)
    lines = pixel_strokes(size)
    n = SUPERSAMPLE
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sj in range(n):
                py = j + (sj + 0.5) / n
                for si in range(n):
                    px = i + (si + 0.5) / n
                    if not inside_rounded_square(px, py, size, radius):
                        continue
                    covered += 1
                    inner = inside_rounded_square(px - frame, py - frame, size - 2 * frame,
                                                  max(0.0, radius - frame))
                    colour = PAPER if inner else FRAME
                    for segments, half, stroke_colour, box, snapped in lines:
                        if not (box[0] <= px <= box[2] and box[1] <= py <= box[3]):
                            continue
                        # A snapped stroke has square ends, so it fills whole pixels.
                        if snapped:
                            hit = any(min(a[0], b[0]) - half <= px <= max(a[0], b[0]) + half and
                                      min(a[1], b[1]) - half <= py <= max(a[1], b[1]) + half
                                      for a, b in segments)
                        else:
                            hit = any(segment_distance(px, py, a, b) <= half for a, b in segments)
                        if hit:
                            colour = stroke_colour
                    for k in range(3):
                        total[k] += colour[k]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = covered / (n * n)
                row.append(tuple(round(t / covered) for t in total) + (round(alpha * 255),))
        rows.append(row)
    return rows


# ---- Windows icon: 16 colours, BMP-in-ICO ---------------------------------------------------

def palette():
    """16 colours: black for the masked-out pixels, then the picture's colours and the steps
    between them that its anti-aliased edges need."""
    colours = [(0, 0, 0), WHITE, PAPER, FRAME, AXIS, CURVE]
    colours += [blend(PAPER, AXIS, a) for a in (0.25, 0.5, 0.75)]
    colours += [blend(PAPER, CURVE, a) for a in (0.2, 0.4, 0.6, 0.8)]
    colours += [blend(FRAME, PAPER, 0.5), blend(AXIS, CURVE, 0.5), blend(FRAME, AXIS, 0.5)]
    assert len(colours) == 16
    return [tuple(round(c) for c in colour) for colour in colours]


def nearest(colours, rgb):
    # Index 0 is reserved for the mask, so an opaque pixel never takes it.
    return min(range(1, len(colours)),
               key=lambda k: sum((a - b) ** 2 for a, b in zip(colours[k], rgb)))


def bmp_4bpp(rows):
    """A BITMAPINFOHEADER, the 16-entry palette, the 4-bit colour rows and the 1-bit AND mask,
    both bottom-up with rows padded to 4 bytes, as an icon resource holds them."""
    size = len(rows)
    colours = palette()
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor_data = bytearray()
    and_data = bytearray()
    for row in reversed(rows):
        indices = [0 if a < 128 else nearest(colours, (r, g, b)) for r, g, b, a in row]
        packed = bytearray((indices[i] << 4) | (indices[i + 1] if i + 1 < size else 0)
                           for i in range(0, size, 2))
        xor_data += packed.ljust(xor_stride, b"\0")
        mask = bytearray(and_stride)
        for i, (_, _, _, a) in enumerate(row):
            if a < 128:
                mask[i // 8] |= 0x80 >> (i % 8)
        and_data += mask
    return header + table + bytes(xor_data) + bytes(and_data)


def ico(sizes):
    images = [bmp_4bpp(render(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(sizes, images):
        # Width, height, colour count, reserved, planes, bits per pixel, size, offset.
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


# ---- Linux icons: PNG and SVG --------------------------------------------------------------

def png(rows):
    size = len(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def svg():
    unit = 48  # drawn in a 48-unit box, the size the hicolor theme's scalable icons assume

    def hex_colour(c):
        return "#%02x%02x%02x" % c

    def num(v):
        return ("%.3f" % (v * unit)).rstrip("0").rstrip(".")

    frame = FRAME_WIDTH * unit
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">',
        '  <!-- plorvik\'s icon, written by make_icons.py: edit the script, not this file. -->',
        '  <title>plorvik</title>',
        f'  <rect width="48" height="48" rx="{num(CORNER_RADIUS)}" fill="{hex_colour(FRAME)}"/>',
        f'  <rect x="{num(FRAME_WIDTH)}" y="{num(FRAME_WIDTH)}" '
        f'width="{num(1 - 2 * FRAME_WIDTH)}" height="{num(1 - 2 * FRAME_WIDTH)}" '
        f'rx="{("%.3f" % (CORNER_RADIUS * unit - frame)).rstrip("0").rstrip(".")}" '
        f'fill="{hex_colour(PAPER)}"/>',
    ]
    (x0, y0), (x1, y1) = CURVE_START, CURVE_END
    ox, oy = ORIGIN
    axes = f"M{num(ox)},{num(AXIS_END_Y)} V{num(oy)} H{num(AXIS_END_X)}"
    # x linear and y quadratic in t is a quadratic Bezier with its control point level with
    # the start, half-way across.
    curve = f"M{num(x0)},{num(y0)} Q{num((x0 + x1) / 2)},{num(y0)} {num(x1)},{num(y1)}"
    lines += [
        f'  <path d="{axes}" fill="none" stroke="{hex_colour(AXIS)}" '
        f'stroke-width="{num(AXIS_WIDTH)}" stroke-linecap="square"/>',
        f'  <path d="{curve}" fill="none" stroke="{hex_colour(CURVE)}" '
        f'stroke-width="{num(CURVE_WIDTH)}" stroke-linecap="round"/>',
    ]
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


# ---- Writing -------------------------------------------------------------------------------

ICO_SIZES = (32, 16)        # the Windows icon group, largest first
PNG_SIZES = (16, 32, 48)    # the hicolor theme's sizes


def outputs():
    """Every file this script makes, as (path under resources/, bytes)."""
    files = [("plorvik.ico", ico(ICO_SIZES))]
    for s in PNG_SIZES:
        files.append((f"icons/hicolor/{s}x{s}/apps/plorvik.png", png(render(s))))
    files.append(("icons/hicolor/scalable/apps/plorvik.svg", svg().encode("ascii")))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)),
                        help="folder to write into (default: the folder of this script)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 if a file in the folder differs")
    args = parser.parse_args()
    if args.check:
        stale = []
        for relative, data in outputs():
            path = os.path.join(args.out, relative)
            if not os.path.exists(path):
                stale.append(path)
                continue
            with open(path, "rb") as f:
                if f.read() != data:
                    stale.append(path)
        for path in stale:
            print(f"FAIL {path} is not what make_icons.py draws: run it and commit the result")
        return 1 if stale else 0
    for relative, data in outputs():
        path = os.path.join(args.out, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
