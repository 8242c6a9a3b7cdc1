# SPDX-License-Identifier: MIT
"""plorvik.exe under wine when its window is killed from outside, and 50 launches in a row
in one wine prefix; a failed pop-up told in a message box when no console would show its
line, which says what happened in the user's language above the line (English, as on
stderr). One fresh prefix serves the whole file, since wineboot takes a while."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
WINEARCH = os.environ.get("PLORVIK_WINEARCH", "win64")  # the build's own, from CTest
# Its loader: Debian's `wine` goes through the 32-bit one once wine32 is installed, and the
# status of a 64-bit program that Xlib ends is then lost.
WINE = os.environ.get("PLORVIK_WINE", "wine")
TITLE = "y tegen x"
# The same run-time as plorvik's, and a GUI program as it is, with a call to XYGraphPopup
# that it refuses (extreme_popup.cpp): a failed pop-up with the display up.
EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/windows/tests/hardening/extreme_popup.exe")
REFUSED = "plorvik: XYGraphPopup: the number of points must be at least 1, not 0"
REFUSED_STATUS = 2  # kPopupBadCount, negated
LAUNCHES = int(os.environ.get("PLORVIK_LAUNCHES", "50"))
# Far above the 0.8-2 s measured: only a guard against a hang.
HANG_GUARD = 20


class WineFaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession().__enter__()
        cls.prefix = tempfile.mkdtemp(prefix="plorvik-wine-hardening-")
        cls.shots = tempfile.mkdtemp(prefix="plorvik-wine-hardening-shots-")
        cls.env = dict(cls.x.env, WINEPREFIX=cls.prefix, WINEARCH=WINEARCH, WINELOADER=WINE,
                       WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
        try:
            subprocess.run(["wineboot", "--init"], env=cls.env, capture_output=True, timeout=240, check=True)
            subprocess.run(["wineserver", "-w"], env=cls.env, capture_output=True, timeout=120, check=True)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=cls.env, capture_output=True)
        cls.x.__exit__(None, None, None)
        shutil.rmtree(cls.prefix, ignore_errors=True)
        shutil.rmtree(cls.shots, ignore_errors=True)

    def launch(self):
        proc = subprocess.Popen([WINE, PLORVIK], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        window = self.x.find_window(TITLE, proc=proc, timeout=60)
        # Acted on once it shows the graph, as a person would: wine maps the window before it
        # takes the keyboard, and a key pressed in between went nowhere and left the
        # program waiting for another (seen in most runs of 50 launches).
        shot = os.path.join(self.shots, "launch.png")
        wait_for(lambda: graph_image.falls_left_to_right(graph_image.load(self.x.screenshot(window, shot))), 15,
                 f"no falling curve in {shot}")
        return proc, window

    def test_a_killed_window_ends_the_program(self):
        cases = {
            # The X connection closed: Xlib's own handler in wine's X11 driver ends the
            # process, with "X connection to :N broken" or, by errno, a two-line "XIO: fatal
            # IO error" message. plorvik.exe sees no X and cannot word it.
            "xdotool windowkill": (lambda w: self.x.run(["xdotool", "windowkill", str(w)]), (1, 2)),
            "xkill": (lambda w: self.x.run(["xkill", "-id", str(w)]), (1, 2)),
            # The process ended by wine itself, as TerminateProcess: nothing of ours runs,
            # and the status wine hands back is its own (seen: 1, and at times 0).
            "wineserver -k": (lambda w: subprocess.run(["wineserver", "-k"], env=self.env, check=True), None),
        }
        for name, (kill, lines) in cases.items():
            with self.subTest(kill=name):
                proc, window = self.launch()
                start = time.monotonic()
                kill(window)
                proc.wait(HANG_GUARD)
                print(f"{name}: ended {time.monotonic() - start:.2f} s after the kill")
                status, err = finish(proc)
                if lines is None:
                    self.assertEqual(err, "")
                    continue
                self.assertNotEqual(status, 0)
                self.assertIn(len(err.splitlines()), lines, f"stderr: {err!r}")
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def test_a_failed_popup_shows_a_message_box_only_where_no_console_would_show_its_line(self):
        # stderr a pipe, as from a script, or a file: the line alone, and no box that
        # would hold the script up.
        run = subprocess.run([WINE, EXTREME_POPUP, "--no-points"], env=self.env, capture_output=True, text=True,
                             timeout=HANG_GUARD)
        self.assertEqual((run.returncode, run.stderr.splitlines()), (REFUSED_STATUS, [REFUSED]))
        self.assertEqual(self.x.windows("plorvik"), [])
        # Started as Explorer starts a program: wine's `start` gives it a console of its own,
        # which a GUI program does not take, and so no stderr at all. The status is the
        # program's, which `start /wait` hands on.
        proc = subprocess.Popen([WINE, "start", "/wait", "/unix", EXTREME_POPUP, "--no-points"], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        box = self.x.find_window("plorvik", proc=proc, timeout=60)
        shot = os.path.join(self.shots, "message-box.png")
        # Its icon and its one line of text.
        wait_for(lambda: graph_image.dark_pixels(graph_image.load(self.x.screenshot(box, shot))) > 100, 15,
                 f"no text in the message box ({shot})")
        _, _, width, height = self.x.geometry(box)
        self.assertGreater(width, 250, f"the box is too narrow for the line ({shot})")
        self.assertIsNone(proc.poll(), "the program did not wait for the box")
        self.x.key(box, "Return")
        status, _ = finish(proc, timeout=HANG_GUARD)
        self.assertEqual(status, REFUSED_STATUS)
        self.assertEqual(self.x.windows("plorvik"), [], "a second box")

    def test_the_box_says_it_in_the_users_language_and_the_line_stays_english(self):
        headings = {}
        locales = ("en_US.UTF-8", "nl_NL.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8")
        for locale in locales:
            with self.subTest(locale=locale):
                env = dict(self.env, LANG=locale, LC_ALL=locale, LANGUAGE="")
                run = subprocess.run([WINE, EXTREME_POPUP, "--no-points"], env=env, capture_output=True, text=True,
                                     timeout=HANG_GUARD)
                self.assertEqual(run.stderr.splitlines(), [REFUSED], "the line is for logs and searches: English")
                proc = subprocess.Popen([WINE, "start", "/wait", "/unix", EXTREME_POPUP, "--no-points"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
                self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
                box = self.x.find_window("plorvik", proc=proc, timeout=60)
                shot = os.path.join(self.shots, f"message-box-{locale}.png")
                wait_for(lambda: graph_image.dark_pixels(graph_image.load(self.x.screenshot(box, shot))) > 100, 15,
                         f"no text in the message box ({shot})")
                # The first line of text right of the icon: the heading, in the box's language.
                image = graph_image.load(shot).convert("L")
                width, height = image.size
                rows = [y for y in range(height // 2) if min(image.crop((60, y, width - 8, y + 1)).getdata()) < 80]
                self.assertTrue(rows, f"no text right of the icon ({shot})")
                end = next((a for a, b in zip(rows, rows[1:]) if b > a + 1), rows[-1])
                headings[locale] = image.crop((60, rows[0], width - 8, end + 1)).tobytes()
                self.x.key(box, "Return")
                status, _ = finish(proc, timeout=HANG_GUARD)
                self.assertEqual(status, REFUSED_STATUS)
        self.assertEqual(len(set(headings.values())), len(locales), "two languages' boxes begin with the same heading")

    def test_launch_and_dismiss_many_times(self):
        cycles = []
        for n in range(LAUNCHES):
            start = time.monotonic()
            proc, window = self.launch()
            if n % 2:
                self.x.close(window)
            else:
                self.x.key(window, "Escape")
            status, err = finish(proc, timeout=30)
            cycles.append(time.monotonic() - start)
            self.assertEqual((status, err), (0, ""), f"launch {n + 1}")
        print(f"{LAUNCHES} launches under wine in {sum(cycles):.1f} s; median {statistics.median(cycles):.2f} s, "
              f"max {max(cycles):.2f} s")


if __name__ == "__main__":
    unittest.main()
