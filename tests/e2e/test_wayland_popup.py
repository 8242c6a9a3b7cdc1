# SPDX-License-Identifier: MIT
"""plorvik on Wayland, with no X display at all: on a headless weston for its picture and
for a compositor that dies under it, and on weston nested in Xvfb for a person's keys and
clicks, which xdotool gives weston's window and weston passes on."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from wayland_session import Weston, window_box, without_seatless_noise  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
# A program built against the run-time that writes a line on stdout before its pop-up.
EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/linux/tests/hardening/extreme_popup")
WIDTH = 640  # the pop-up's width; on Wayland GTK draws the title bar itself, above it


class HeadlessTest(unittest.TestCase):
    def setUp(self):
        self.shots = tempfile.mkdtemp(prefix="plorvik-wayland-shots-")
        self.weston = Weston().__enter__()
        self.addCleanup(self.weston.__exit__, None, None, None)

    def test_shows_the_graph_and_ends_in_its_own_words_when_the_compositor_dies(self):
        proc = self.weston.start([PLORVIK])
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        image = self.weston.shot_with_curve(os.path.join(self.shots, "headless.png"))
        self.assertGreater(graph_image.dark_pixels(image), 500, "no axes or labels to be seen")
        box = window_box(image)
        self.assertIsNotNone(box, "no window on the desktop")
        self.assertLessEqual(abs(box[2] - box[0] + 1 - WIDTH), 2, box)
        self.assertIsNone(proc.poll(), "plorvik ended with its window up")

        killed = time.monotonic()
        self.weston.kill()
        status, err = finish(proc, timeout=20)
        took = time.monotonic() - killed
        self.assertEqual(status, 1, err)
        self.assertLess(took, 1.0, "plorvik outlived its compositor")
        # This compositor has no seat, and GTK says so: that alone is tolerated.
        self.assertEqual(without_seatless_noise(err),
                         [f"plorvik: lost the connection to Wayland display '{self.weston.socket}'"], err)
        self.assertNotIn("Gdk-Message", err)


class LostEarlyTest(unittest.TestCase):
    def test_a_compositor_lost_while_the_window_is_made_keeps_the_callers_output(self):
        # Killed 0-150 ms after launch: before GTK connects, while it starts, and while the
        # pop-up is made, when GDK's own exit would drop what the caller has buffered.
        outcomes = {}
        for i in range(15):
            delay = 0.150 * i / 14
            with self.subTest(delay=f"{delay * 1000:.0f} ms"), Weston() as weston, \
                    tempfile.TemporaryFile("w+") as out:
                proc = subprocess.Popen([EXTREME_POPUP, "two points"], env=weston.env, stdout=out,
                                        stderr=subprocess.PIPE, text=True)
                time.sleep(delay)
                weston.kill()
                status, err = finish(proc, timeout=10)
                out.seek(0)
                lines = without_seatless_noise(err)
                self.assertEqual(len(lines), 1, err)
                if status == 255:  # the compositor was gone before GTK could connect
                    self.assertTrue(lines[0].startswith("plorvik: cannot open Wayland display"), err)
                    self.assertEqual(out.read(), "")
                else:
                    self.assertEqual((status, lines[0]), (1, f"plorvik: lost the connection to Wayland display '{weston.socket}'"))
                    self.assertEqual(out.read(), "two points: 2 points\n")
                outcomes[status] = outcomes.get(status, 0) + 1
        print(f"compositor killed 0-150 ms after launch: {outcomes}")


class NestedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shots = tempfile.mkdtemp(prefix="plorvik-wayland-shots-")
        # No window manager: weston's window is the only one, and has the keyboard while
        # the pointer is over it.
        cls.x = XSession(size="1100x850x24", window_manager=False).__enter__()
        try:
            cls.weston = Weston(cls.x, size=(1024, 768)).__enter__()
        except BaseException:
            cls.x.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__(None, None, None)
        cls.x.__exit__(None, None, None)

    def path(self, name):
        return os.path.join(self.shots, name + ".png")

    def placed_window(self):
        """Where the pop-up is on the output, once it shows the curve and stays put: weston
        places a new window at random."""
        boxes = []

        def settled():
            boxes.append(window_box(self.weston.shot_with_curve(self.path("nested"))))
            return len(boxes) > 1 and boxes[-1] is not None and boxes[-1] == boxes[-2]
        wait_for(settled, 20, f"the pop-up did not settle: {boxes[-3:]}", interval=0.2)
        return boxes[-1]

    def click(self, x, y):
        """Clicks at (x, y) on weston's output. weston follows the X pointer only from when
        it enters weston's window: it comes in from outside, then the button goes down
        and up as a hand presses it."""
        ox, oy, _, _ = self.x.geometry(self.weston.output)
        self.x.run(["xdotool", "mousemove", "1090", "840", "sleep", "0.2", "mousemove", str(ox + x), str(oy + y),
                    "sleep", "0.2", "mousedown", "1", "sleep", "0.1", "mouseup", "1"])

    def test_every_way_of_dismissing_ends_with_status_zero(self):
        # Where to click, from the window's edges as seen on the output: OK at the bottom
        # right of the dialog, the close button at the right of GTK's own title bar.
        for way in ("Escape", "Return", "Tab space", "OK button", "close button"):
            with self.subTest(way=way):
                proc = self.weston.start([PLORVIK])
                self.addCleanup(lambda p=proc: p.poll() is None and p.kill())
                left, top, right, bottom = self.placed_window()
                if way == "OK button":
                    self.click(right - 45, bottom - 20)
                elif way == "close button":
                    self.click(right - 18, top + 18)
                else:
                    # The keys go where the X pointer is: to weston's window.
                    self.x.run(["xdotool", "mousemove", "1090", "840", "sleep", "0.2", "mousemove", "500", "400",
                                "sleep", "0.2", "key", "--delay", "50", *way.split()])
                status, err = finish(proc, timeout=20)
                self.assertEqual(status, 0, err)
                self.assertEqual(err, "")
                # Until weston draws its desktop anew, its window still shows the pop-up.
                wait_for(lambda: window_box(graph_image.load(self.weston.screenshot(self.path("gone")))) is None,
                         20, "the pop-up stayed on weston's desktop")


if __name__ == "__main__":
    unittest.main()
