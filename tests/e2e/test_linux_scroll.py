# SPDX-License-Identifier: MIT
"""The wheel and sideways scrolling, as each of GTK's two ways of telling them reaches the
graph: on X (Xvfb) xdotool's buttons 4 to 7 come as discrete scrolls, up, down, left and
right; on Wayland (weston nested in Xvfb, which turns those buttons into wl_pointer axis
events) GTK gives the same as smooth scrolls, a delta of one either way. Each must reach the
view with its sign: away from the user zooms in about the pointer, sideways pans x the way
it is swept, a tenth of the view a notch."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from wayland_session import Weston, window_box  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
TITLE = "y tegen x"
ZOOM = 1.25 ** 3  # three notches
PAN = 0.1         # of the view, a notch


class OnX:
    """The pop-up in an X session with a window manager; pictures of its window."""
    name = "X, discrete"

    def __init__(self, test):
        self.x = test.enterContext(XSession())

    def launch(self, test, path):
        proc = self.x.start([PLORVIK])
        test.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        self.window = self.x.find_window(TITLE, timeout=45, proc=proc)
        return proc

    def shot(self, path):
        return graph_image.load(self.x.screenshot(self.window, path))

    def scroll(self, at, button, notches):
        self.x.run(["xdotool", "mousemove", "--window", str(self.window), str(at[0]), str(at[1]),
                    "click", "--repeat", str(notches), "--delay", "50", button, "sleep", "0.2"])
        self.park()

    def park(self):
        """The pointer off the window, so that no sample is ringed."""
        self.x.run(["xdotool", "mousemove", "0", "0", "sleep", "0.3"])

    def dismiss(self):
        self.x.key(self.window, "Escape")

    def gone(self, path):
        wait_for(lambda: not self.x.windows(TITLE), 10, "the pop-up stayed")


class OnWayland:
    """The pop-up on weston nested in Xvfb, with no X display of its own; pictures of the
    whole output, where the one window is the only thing with blue in it."""
    name = "Wayland, smooth"

    def __init__(self, test):
        # No window manager: weston's window is the only one, and has the keyboard while
        # the pointer is over it.
        self.x = test.enterContext(XSession(size="1100x850x24", window_manager=False))
        self.weston = test.enterContext(Weston(self.x, size=(1024, 768)))

    def launch(self, test, path):
        proc = self.weston.start([PLORVIK])
        test.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        # weston places a new window at random: wait until it stays put.
        boxes = []

        def settled():
            boxes.append(window_box(self.weston.shot_with_curve(path)))
            return len(boxes) > 1 and boxes[-1] is not None and boxes[-1] == boxes[-2]
        wait_for(settled, 30, f"the pop-up did not settle: {boxes[-3:]}", interval=0.2)
        self.box = boxes[-1]
        return proc

    def shot(self, path):
        return graph_image.load(self.weston.screenshot(path))

    def scroll(self, at, button, notches):
        # weston follows the X pointer only from when it enters weston's window.
        ox, oy, _, _ = self.x.geometry(self.weston.output)
        self.x.run(["xdotool", "mousemove", "1090", "840", "sleep", "0.2", "mousemove", str(ox + at[0]),
                    str(oy + at[1]), "sleep", "0.2", "click", "--repeat", str(notches), "--delay", "50", button,
                    "sleep", "0.2"])
        self.park()

    def park(self):
        """The pointer on weston's desktop, off the pop-up, so that no sample is ringed:
        out of weston's window, weston's pointer would stay where it was."""
        ox, oy, _, _ = self.x.geometry(self.weston.output)
        left, top, _, _ = self.box
        x, y = (5, 5) if left > 10 or top > 10 else (self.weston.size[0] - 5, self.weston.size[1] - 5)
        self.x.run(["xdotool", "mousemove", "1090", "840", "sleep", "0.2", "mousemove", str(ox + x), str(oy + y),
                    "sleep", "0.3"])

    def dismiss(self):
        self.x.run(["xdotool", "key", "Escape"])

    def gone(self, path):
        # Until weston draws its desktop anew, its window still shows the pop-up.
        wait_for(lambda: window_box(self.shot(path)) is None, 20, "the pop-up stayed on weston's desktop")


class ScrollTest(unittest.TestCase):
    def test_the_wheel_zooms_and_sideways_scrolling_pans_with_their_signs(self):
        shots = tempfile.mkdtemp(prefix="plorvik-scroll-")
        self.addCleanup(shutil.rmtree, shots, ignore_errors=True)
        # The button, its notches, and what they do: zoom by a factor about the pointer, or
        # move the data by a share of the view (sweeping right shows what is right of the
        # view: the data moves left).
        rows = [("wheel up", "4", 3, "zoom", 1 / ZOOM), ("wheel down", "5", 3, "zoom", ZOOM),
                ("sideways left", "6", 1, "pan", PAN), ("sideways right", "7", 1, "pan", -PAN)]
        for session in (OnX, OnWayland):
            s = session(self)
            for gesture, button, notches, kind, want in rows:
                with self.subTest(session=s.name, gesture=gesture):
                    path = os.path.join(shots, f"{s.name} {gesture}.png")
                    proc = s.launch(self, path)
                    try:
                        self.check(s, path, button, notches, kind, want)
                        s.dismiss()
                        status, err = finish(proc, timeout=10)
                        self.assertEqual(status, 0, err)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.communicate()
                        s.gone(path)

    def check(self, s, path, button, notches, kind, want):
        s.park()
        first = wait_for(lambda: (lambda i: graph_image.falls_left_to_right(i) and i)(s.shot(path)), 10, "no curve")
        xs = [x for x, _ in graph_image.curve_pixels(first)]
        left, right = min(xs), max(xs)
        at_x = (left + right) // 2
        at = (at_x, graph_image.curve_y(first, at_x))
        before = {x: graph_image.curve_y(first, x) for x in range(left, right + 1)}
        s.scroll(at, button, notches)
        if kind == "zoom":
            # A parabola zoomed f times bends f times less on screen (graph_image.bend),
            # the same anywhere along it: here clear of the ring at the pointer.
            bend = graph_image.bend(first, at_x - 30, reach=90) * want

            def zoomed():
                b = graph_image.bend(s.shot(path), at_x - 30, reach=90)
                return b is not None and abs(b - bend) <= bend * 0.15 + 3
            wait_for(zoomed, 10, f"the curve did not bend {bend:.0f} px about the pointer ({path})")
            after = s.shot(path)
            ys = [graph_image.curve_y(after, at_x + d) for d in (-15, 15)]
            # Within 3 pixels: zoomed in, the curve passes a pixel or two lower on Wayland,
            # where weston nested puts its pointer about where X put the X one.
            self.assertTrue(None not in ys and abs(sum(ys) / 2 - at[1]) <= 3, f"the point under the pointer moved: {ys}")
        else:
            # The plot is the curve's span and a little: a tenth of the view is a tenth of
            # that span, give or take a quarter.
            shift = want * (right - left)
            columns = [at_x + d for d in (-90, -60, -30, 30, 60, 90)]  # clear of the ring

            def moved():
                ys = [graph_image.curve_y(s.shot(path), x) for x in columns]
                if None in ys:
                    return None
                # The shift that lays the curve's middle over the first one's.
                fits = {d: sum(abs(y - before[x - d]) for x, y in zip(columns, ys))
                        for d in range(-150, 151) if all(before.get(x - d) for x in columns)}
                d = min(fits, key=fits.get)
                return abs(d - shift) <= abs(shift) * 0.25 and fits[d] <= 2 * len(ys)
            wait_for(moved, 10, f"the data did not move {shift:+.0f} px ({path})")


if __name__ == "__main__":
    unittest.main()
