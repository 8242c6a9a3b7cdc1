# SPDX-License-Identifier: MIT
"""What a screenshot of the graph shows: where the curve's colour is, and where the ink is."""
from PIL import Image

# The curve's colour on light backgrounds, as drawn by both back ends (style.h: kCurve); on
# dark ones it is a lighter blue (kCurveOnDark), which is_curve takes too.
CURVE = (0, 92, 217)


def load(path):
    return Image.open(path).convert("RGB")


def is_curve(pixel, tolerance=60):
    r, g, b = pixel
    # Antialiasing blends the curve with white or gray: keep clearly blue pixels.
    return b > 150 and b - r > tolerance and b - g > tolerance // 2


def curve_pixels(image):
    w, h = image.size
    data = image.load()
    return [(x, y) for y in range(h) for x in range(w) if is_curve(data[x, y])]


def falls_left_to_right(image):
    """True when the curve starts high on the left and ends low on the right: the blue
    pixels in the leftmost fifth of the curve's width sit well above those in the rightmost."""
    points = curve_pixels(image)
    if len(points) < 100:
        return False
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    left, right = min(xs), max(xs)
    top, bottom = min(ys), max(ys)
    span = right - left
    if span < image.size[0] / 3 or bottom - top < image.size[1] / 3:
        return False
    first = [y for x, y in points if x < left + span / 5]
    last = [y for x, y in points if x > right - span / 5]
    return max(first) < min(last)


def curve_y(image, x):
    """Where the curve crosses column x: the middle of the curve's pixels there (a marker,
    or the ring about it, spreads them evenly up and down), or None where it does not."""
    ys = sorted(py for _, py in curve_pixels(image.crop((x, 0, x + 1, image.size[1]))))
    return ys[len(ys) // 2] if ys else None


def bend(image, x, reach=100):
    """How far the curve bends over `reach` pixels either side of column x: the second
    difference of where it crosses the three columns, or None where it misses one. Zoomed
    in f times about a point of a parabola, the curve on screen bends f times less there
    (the same parabola, f times less curved); zoomed out, f times more."""
    ys = [curve_y(image, x + dx) for dx in (-reach, 0, reach)]
    return None if None in ys else ys[0] + ys[2] - 2 * ys[1]


def luminance(pixel):
    """WCAG 2.x relative luminance of an 8-bit sRGB pixel."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = pixel[:3]
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    """WCAG 2.x contrast ratio of two pixels, 1 to 21."""
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def share_brighter(image, level=200):
    """The share of pixels whose mean channel is above `level`."""
    pixels = list(image.getdata())
    return sum(1 for p in pixels if sum(p) / 3 > level) / len(pixels)


def count_near(image, colour, tolerance=2):
    return sum(1 for p in image.getdata() if all(abs(a - b) <= tolerance for a, b in zip(p, colour)))


def dark_pixels(image):
    """Pixels dark enough to be text or axes."""
    return sum(1 for p in image.getdata() if max(p) < 90)


def frame_box(image, least=200):
    """The plot's frame as (left, top, right, bottom), the pixels of its lines: the outermost
    rows and columns with a run of at least `least` pixels of one colour that is not the
    background's (the corner pixel's). None when there is no such frame."""
    w, h = image.size
    data = image.load()
    background = data[0, 0]

    def longest_run(pixels):
        best = run = 0
        last = None
        for p in pixels:
            run = run + 1 if p == last and p != background else (1 if p != background else 0)
            last = p
            best = max(best, run)
        return best
    rows = [y for y in range(h) if longest_run(data[x, y] for x in range(w)) >= least]
    columns = [x for x in range(w) if longest_run(data[x, y] for y in range(h)) >= least // 2]
    if not rows or not columns:
        return None
    return columns[0], rows[0], columns[-1], rows[-1]


def title_ink(image, frame, clearance=10):
    """Pixels that stand out from the background (3:1) above the frame, more than `clearance`
    pixels above its top line: where the title is, and nothing else (the top y label reaches
    a few pixels above the frame)."""
    data = image.load()
    background = data[0, 0]
    return [(x, y) for y in range(max(0, frame[1] - clearance)) for x in range(image.size[0])
            if contrast(data[x, y], background) >= 3]


def is_grid(pixel):
    """The grid's light grey (style.h: kGrid, 224 on light backgrounds): a neutral grey,
    lighter than the frame and the text, darker than the background."""
    return max(pixel) - min(pixel) <= 8 and 170 <= pixel[0] <= 240


def grid_columns(image, frame):
    """The columns inside `frame` (frame_box's) that are grid grey over most of the plot's
    height: where the vertical grid lines are drawn."""
    left, top, right, bottom = frame
    data = image.load()
    rows = range(top + 2, bottom - 1)
    return [x for x in range(left + 1, right) if sum(1 for y in rows if is_grid(data[x, y])) >= 0.6 * len(rows)]


def tick_marks(image, frame, columns, below=3):
    """Of `columns`, those with a tick mark under the frame: dark ink `below` pixels under
    its bottom line, where the marks point out of the plot (style.h: kTickLength)."""
    data = image.load()
    return [x for x in columns if max(data[x, frame[3] + below]) < 120]
