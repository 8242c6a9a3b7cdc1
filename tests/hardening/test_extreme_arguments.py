# SPDX-License-Identifier: MIT
"""XYGraphPopup with extreme data and titles (tests/hardening/extreme_popup.cpp) on a
virtual display: each case shows a window, paints it without a crash or a warning, and
is dismissed with Escape, ending with status 0."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/linux/tests/hardening/extreme_popup")

# The window's title, as a pattern for xdotool, for the cases that do not use "extreme".
TITLES = {
    "a megabyte title": "^extreme x+$",
    "empty title": "^$",
    "invalid UTF-8 title": "^extreme .* end$",
}


def painted(image):
    """A frame has been painted: the white plot background covers much of the window,
    with ink (axes, labels) on it."""
    white = sum(1 for p in image.getdata() if p == (255, 255, 255))
    return white > image.size[0] * image.size[1] // 3 and graph_image.dark_pixels(image) > 200


class ExtremeArgumentsTest(unittest.TestCase):
    def test_every_case_shows_a_graph_and_dismisses_with_zero(self):
        shot = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"plorvik-extreme-{os.getpid()}.png")
        self.addCleanup(lambda: os.path.exists(shot) and os.remove(shot))
        with XSession() as x:
            cases = x.run([EXTREME_POPUP, "--list"]).splitlines()
            self.assertGreater(len(cases), 10)
            for case in cases:
                with self.subTest(case=case):
                    start = time.monotonic()
                    proc = x.start([EXTREME_POPUP, case])
                    try:
                        def window():
                            if proc.poll() is not None:
                                raise RuntimeError(f"ended with {proc.returncode}: {proc.communicate()[1]!r}")
                            found = x.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid),
                                           "--name", TITLES.get(case, "^extreme$")], check=False).split()
                            return found and int(found[0])
                        w = wait_for(window, 20, "no window with the case's title")
                        wait_for(lambda: painted(graph_image.load(x.screenshot(w, shot))), 20, "never painted")
                        if case == "invalid UTF-8 title":
                            # Shown as valid UTF-8, the bad bytes replaced.
                            self.assertIn("\ufffd", x.property(w, "_NET_WM_NAME"))
                        x.key(w, "Escape")
                        status, err = finish(proc, timeout=20)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.communicate()
                    print(f"{case}: {time.monotonic() - start:.2f} s from launch to exit")
                    self.assertEqual((status, err), (0, ""))


if __name__ == "__main__":
    unittest.main()
