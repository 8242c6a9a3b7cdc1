# SPDX-License-Identifier: MIT
"""extreme_popup.exe (tests/hardening/extreme_popup.cpp) under wine with a million samples,
in order and shuffled: series that long are rasterised on a worker thread, which the
window waits for with the frame alone. Each case shows its curve, copies it with
Ctrl+Shift+C (drawn there and then when the window's is not ready), zooms to a new one, and
Escape ends it with status 0 and nothing on stderr, with a frame still being drawn too.
Saved as SVG, the shuffled million is the screen's raster of its curve, embedded as a PNG,
not a polyline every few samples."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from wine_case import WINE, WineCase  # noqa: E402
from xsession import wait_for  # noqa: E402

EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/windows/tests/hardening/extreme_popup.exe")
CASES = ("a million points", "a million points, shuffled")
# Blue pixels once the curve is there: the frame alone has none, the sorted parabola's
# curve and dots some thousands, the shuffled one's segments most of the plot.
CURVE_SHOWN = 2000


class WineExtremeTest(WineCase):
    def command(self, *args):
        return [WINE, EXTREME_POPUP, *args]

    def curve_shown(self, window, path):
        return len(graph_image.curve_pixels(graph_image.load(self.x.screenshot(window, path)))) > CURVE_SHOWN

    def start_case(self, case):
        proc = self.x.start(self.command(case), env=self.wine_env)
        self.procs.append(proc)
        return proc, self.x.find_window("extreme", timeout=self.window_timeout, proc=proc)

    def test_zoom_draws_anew_and_escape_ends_a_frame_in_progress(self):
        proc, window = self.start_case("a million points, shuffled")
        first = os.path.join(self.shots, "zoom-first.png")
        wait_for(lambda: self.curve_shown(window, first), 60, f"the curve never showed ({first})")
        before = graph_image.load(first).tobytes()
        # Three notches over the plot: the axes change, and the curve comes back once the
        # new frame is drawn.
        for _ in range(3):
            self.x.click(window, 300, 200, button=4)
        zoomed = os.path.join(self.shots, "zoom-zoomed.png")

        def drawn_anew():
            return self.curve_shown(window, zoomed) and graph_image.load(zoomed).tobytes() != before
        wait_for(drawn_anew, 60, f"the zoomed view never showed its curve ({zoomed})")
        # Out again and away at once: the window goes while its frame is drawn.
        self.x.click(window, 300, 200, button=5)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_long_series_in_no_order_saves_as_svg_with_its_curve_as_a_picture(self):
        proc, window = self.start_case("a million points, shuffled")
        shown = os.path.join(self.shots, "svg-shown.png")
        wait_for(lambda: self.curve_shown(window, shown), 60, f"the curve never showed ({shown})")
        path = os.path.join(self.shots, "shuffled.svg")
        self.save_through_dialog(window, path)
        wait_for(lambda: os.path.exists(path), 30, f"{path} was not written: {os.listdir(self.shots)}")
        with open(path, encoding="utf-8") as f:
            svg = f.read()
        self.assertIn('xlink:href="data:image/png;base64,', svg)
        self.assertNotIn("<polyline", svg)
        self.assertLess(len(svg), 4_000_000, "the document holds more than the screen's picture")
        png = os.path.join(self.shots, "shuffled-svg.png")
        subprocess.run(["rsvg-convert", "-o", png, path], check=True, timeout=60)
        self.assertGreater(len(graph_image.curve_pixels(graph_image.load(png))), CURVE_SHOWN,
                           f"no curve in the rendered SVG ({png})")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def clipboard(self, target):
        argv = ["xclip", "-o", "-selection", "clipboard", "-t", target]
        return subprocess.run(argv, env=self.x.env, capture_output=True, timeout=30).stdout

    def test_long_series_show_and_copy_their_curve_and_dismiss_with_zero(self):
        for case in CASES:
            with self.subTest(case=case):
                subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.x.env, timeout=30)
                start = time.monotonic()
                proc, window = self.start_case(case)
                name = case.replace(" ", "-").replace(",", "")
                # At once: the window's own frame may still be on its way.
                self.x.key(window, "ctrl+shift+c")
                copied = wait_for(lambda: self.clipboard("image/bmp"), 30, "no picture on the clipboard")
                copy = os.path.join(self.shots, name + "-copied.bmp")
                with open(copy, "wb") as f:
                    f.write(copied)
                self.assertGreater(len(graph_image.curve_pixels(graph_image.load(copy))), CURVE_SHOWN,
                                   f"no curve in the copy ({copy})")
                path = os.path.join(self.shots, name + ".png")
                wait_for(lambda: self.curve_shown(window, path), 60, f"the curve never showed ({path})")
                shown = time.monotonic() - start
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)
                print(f"{case}: curve shown {shown:.2f} s after launch")


if __name__ == "__main__":
    unittest.main()
