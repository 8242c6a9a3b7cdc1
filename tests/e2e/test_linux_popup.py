"""plorvik on a virtual X display with a window manager, used as a person uses it."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from popup_case import TITLE, PopupCase  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")


class PopupTest(PopupCase):
    @classmethod
    def setUpClass(cls):
        # Large enough for the window at scale 2 with the frame around it.
        cls.x = XSession(size="1600x1200x24").__enter__()
        cls.shots = tempfile.mkdtemp(prefix="plorvik-shots-")

    @classmethod
    def tearDownClass(cls):
        cls.x.__exit__(None, None, None)

    def command(self, *args):
        return [PLORVIK, *args]

    def test_shows_the_parabola_in_a_dialog_named_plorvik(self):
        proc, window = self.launch()
        image = self.shot(window, "default")
        self.assertEqual(image.size, (640, 480))
        self.assertGreater(graph_image.dark_pixels(image), 500, "no axes or labels to be seen")
        self.assertEqual(self.x.property(window, "WM_CLASS"), 'WM_CLASS(STRING) = "plorvik", "plorvik"')
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.x.property(window, "_NET_WM_WINDOW_TYPE"))
        self.assertIn("_NET_WM_STATE_MODAL", self.x.property(window, "_NET_WM_STATE"))
        icon = self.x.property(window, "_NET_WM_ICON")
        for size in ("16 x 16", "32 x 32", "48 x 48"):
            self.assertIn(f"Icon ({size})", icon)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_every_way_of_dismissing_ends_with_status_zero(self):
        for way in ("Escape", "Return", "KP_Enter", "OK button", "close button"):
            with self.subTest(way=way):
                proc, window = self.launch()
                self.shot(window, "dismiss")
                self.dismiss(window, way)
                self.assert_ended_cleanly(proc)

    def test_arguments_change_nothing(self):
        for args in (["--display=:12345"], ["--class=other", "--name=other"], ["--g-fatal-warnings"],
                     ["--help-all"], ["--gtk-module=nothing", "--sync"], ["-", "", "with space", "\u00fc\u20ac"]):
            with self.subTest(args=args):
                proc, window = self.launch(*args)
                self.shot(window, "arguments")
                self.assertEqual(self.x.property(window, "WM_CLASS"), 'WM_CLASS(STRING) = "plorvik", "plorvik"')
                self.x.key(window, "Return")
                self.assert_ended_cleanly(proc)

    def test_repaints_at_a_new_size_and_at_scale_two(self):
        proc, window = self.launch()
        self.shot(window, "before-resize")
        self.x.run(["xdotool", "windowsize", "--sync", str(window), "1000", "700"])
        wait_for(lambda: self.x.geometry(window)[2:] == (1000, 700), 10, "the window did not take its new size")
        # The window takes its new size before its new frame lands.
        wait_for(lambda: max(p[0] for p in graph_image.curve_pixels(self.shot(window, "resized"))) > 800, 10,
                 "the curve did not follow the window to its new width")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

        proc, window = self.launch(env={"GDK_SCALE": "2"})
        image = self.shot(window, "scale-2")
        self.assertEqual(image.size, (1280, 960))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_two_at_once_each_show_their_own(self):
        first, _ = self.launch()
        second = self.x.start(self.command())
        self.procs.append(second)
        windows = wait_for(lambda: len(self.x.windows(TITLE)) == 2 and self.x.windows(TITLE), 20,
                           "the second plorvik showed no window of its own")
        for window in windows:
            self.x.close(window)
        self.assert_ended_cleanly(first)
        self.assert_ended_cleanly(second)


class NoDisplayTest(unittest.TestCase):
    def test_no_display_gives_255_and_one_line(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cases = {"unset": (env, "plorvik: cannot open display"),
                 "unreachable": (dict(env, DISPLAY=":31999"), "plorvik: cannot open display ':31999'")}
        for name, (case_env, start) in cases.items():
            with self.subTest(display=name):
                run = subprocess.run([PLORVIK], env=case_env, capture_output=True, text=True, timeout=20)
                self.assertEqual(run.returncode, 255)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith(start), lines[0])
                self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
