# SPDX-License-Identifier: MIT
"""What a copy or a save must not lose or spoil: a copy of ten million samples under a
memory limit, Escape while a copy is made and while it is pasted; saves over private
files, files of another owner, hard and symbolic links and the longest names; a signal
during a save; the recent files after a cancelled and a failed save; a line the caller
printed before the display went away."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/linux/tests/hardening/extreme_popup")
TITLE = "y tegen x"
SAVE_TITLE = "Save the graph"
MESSAGE_TITLE = "Saving the graph"
TEN_MILLION = "ten million points"
# Address space in which ten million samples show, but their copy (its text, 283 MB, and
# the copy a paste takes of it) does not fit.
COPY_LIMIT_KB = 700_000


def clipboard(x, target="TARGETS"):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=x.env,
                          capture_output=True, timeout=120).stdout


class Session(unittest.TestCase):
    """A virtual display and a folder of the test's own."""
    maxDiff = None

    def setUp(self):
        self.x = XSession().__enter__()
        self.addCleanup(self.x.__exit__, None, None, None)
        self.dir = tempfile.mkdtemp(prefix="plorvik-keeping-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])
        self.shot = os.path.join(self.dir, "shot.png")

    def launch(self, argv, limit_kb=None, **kwargs):
        if limit_kb:
            argv = ["bash", "-c", f'ulimit -v {limit_kb}; exec "$0" "$@"', *argv]
        proc = self.x.start(argv, **kwargs)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        title = TITLE if argv[-1] == PLORVIK else "extreme"
        window = self.x.find_window(title, proc=proc, timeout=60)
        wait_for(lambda: graph_image.falls_left_to_right(graph_image.load(self.x.screenshot(window, self.shot))),
                 60, "the graph was never drawn")
        return proc, window

    def plot_band(self, window):
        """The middle of the plot, where a notice is written."""
        image = graph_image.load(self.x.screenshot(window, self.shot))
        w, h = image.size
        return image.crop((w // 4, h // 3, 3 * w // 4, h // 2)).tobytes()


class CopyUnderALimitTest(Session):
    """Run on its own: a sanitizer build cannot start under a limit on its address space."""

    def test_a_copy_that_does_not_fit_is_said_in_the_plot_and_the_popup_goes_on(self):
        proc, window = self.launch([EXTREME_POPUP, TEN_MILLION], limit_kb=COPY_LIMIT_KB)
        self.x.run(["xdotool", "mousemove", "0", "0"])
        time.sleep(0.3)
        before = self.plot_band(window)
        self.x.key(window, "ctrl+c")
        wait_for(lambda: self.plot_band(window) != before, 30, "the plot never said the copy failed")
        self.assertEqual(clipboard(self.x), b"", "something was put on the clipboard")
        # The notice goes with the next view.
        self.x.key(window, "ctrl+minus")
        wait_for(lambda: self.plot_band(window) != before, 30, "no new view")
        self.x.key(window, "ctrl+0")
        wait_for(lambda: self.plot_band(window) == before, 30, "the notice stayed on a new view")
        self.x.key(window, "Escape")
        status, err = finish(proc, 30)
        self.assertEqual((status, err), (0, "plorvik: cannot copy the data: out of memory\n"))


class KeepingTest(Session):
    # -- copies --

    def test_escape_is_answered_while_a_copy_is_made_and_while_it_is_pasted(self):
        for when in ["making", "pasting COMPOUND_TEXT"]:
            with self.subTest(when=when):
                proc, window = self.launch([EXTREME_POPUP, TEN_MILLION])
                self.x.key(window, "ctrl+c")
                paste = None
                if when != "making":
                    wait_for(lambda: b"COMPOUND_TEXT" in clipboard(self.x).split(), 30, "no copy offered")
                    paste = subprocess.Popen(["xclip", "-o", "-selection", "clipboard", "-t", "COMPOUND_TEXT"],
                                             env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(0.3)
                self.x.key(window, "Escape")
                wait_for(lambda: not self.x.windows("extreme"), 10, "the pop-up stayed after Escape")
                status, err = finish(proc, 30)
                self.assertEqual((status, err), (0, ""))
                if paste:
                    paste.kill()
                    paste.wait()

    def test_a_copy_offers_the_forms_it_delivers_each_with_lf(self):
        proc, window = self.launch([PLORVIK])
        self.x.key(window, "ctrl+c")
        wait_for(lambda: clipboard(self.x), 10, "nothing on the clipboard")
        offered = set(clipboard(self.x).decode().split()) - {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS"}
        self.assertEqual(offered, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "COMPOUND_TEXT",
                                   "TEXT", "image/png"})
        utf8 = clipboard(self.x, "UTF8_STRING")
        self.assertTrue(utf8.startswith(b"x\ty\n0\t-0\n") and utf8.count(b"\n") == 101, utf8[:40])
        for target in sorted(offered - {"image/png"}):
            self.assertEqual(clipboard(self.x, target), utf8, target)
        self.assertTrue(clipboard(self.x, "image/png").startswith(b"\x89PNG"))
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))

    # -- saves --

    def fill_save_dialog(self, window, path):
        """Ctrl+S and the dialog as a person fills it in."""
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.run(["xdotool", "windowactivate", "--sync", str(chooser), "key", "--clearmodifiers", "ctrl+a"])
        self.x.run(["xdotool", "type", "--delay", "2", path])
        time.sleep(0.5)
        self.x.run(["xdotool", "key", "Return"])
        wait_for(lambda: not self.x.windows(SAVE_TITLE), 10, "the save dialog stayed")

    def save_as(self, window, path, answer=None):
        """The save dialog filled in; `answer` the key for our question."""
        self.fill_save_dialog(window, path)
        if answer:
            question = self.x.find_window(MESSAGE_TITLE, timeout=10)
            self.x.key(question, answer)
            wait_for(lambda: not self.x.windows(MESSAGE_TITLE), 10, "the question stayed")

    def test_saving_over_a_file_keeps_what_it_was(self):
        old = b"old picture"

        def plain(path, mode=0o600):
            with open(path, "wb") as f:
                f.write(old)
            os.chmod(path, mode)

        folder = os.path.join(self.dir, "saved")
        os.mkdir(folder)
        p = lambda name: os.path.join(folder, name)  # noqa: E731
        plain(p("private.png"))
        plain(p("theirs.png"), 0o664)
        os.chown(p("theirs.png"), 65534, 65534)
        plain(p("linked.png"), 0o644)
        os.link(p("linked.png"), p("other name.png"))
        plain(p("target.png"), 0o640)
        os.symlink("target.png", p("link.png"))
        os.symlink("made through a link.png", p("dangling.png"))
        longest = "n" * 251 + ".png"

        proc, window = self.launch([PLORVIK])
        for name in ["private.png", "theirs.png", "linked.png", "link.png", "dangling.png"]:
            self.save_as(window, p(name), answer="Return")
        self.save_as(window, p(longest))
        time.sleep(0.5)
        self.assertEqual(self.x.windows(MESSAGE_TITLE), [], "a save failed")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))

        def picture(path):
            with open(path, "rb") as f:
                return f.read().startswith(b"\x89PNG")

        st = lambda name: os.lstat(p(name))  # noqa: E731
        self.assertEqual(oct(st("private.png").st_mode & 0o777), oct(0o600))
        self.assertEqual((st("theirs.png").st_uid, st("theirs.png").st_gid, st("theirs.png").st_mode & 0o777),
                         (65534, 65534, 0o664))
        self.assertEqual(st("linked.png").st_ino, st("other name.png").st_ino, "the hard link was split")
        self.assertTrue(os.path.islink(p("link.png")) and os.path.islink(p("dangling.png")), "a link was replaced")
        self.assertEqual(oct(st("target.png").st_mode & 0o777), oct(0o640))
        for name in ["private.png", "theirs.png", "linked.png", "other name.png", "target.png",
                     "made through a link.png", longest]:
            self.assertTrue(picture(p(name)), f"{name} holds no picture")
        self.assertEqual(sorted(os.listdir(folder)), sorted(
            ["private.png", "theirs.png", "linked.png", "other name.png", "target.png", "link.png", "dangling.png",
             "made through a link.png", longest]), "a temporary file was left")

    def test_a_document_of_a_series_in_no_order_holds_its_curve_sharp_enough_to_print(self):
        """A thousand samples in no order: their curve goes into a PDF as an image, which
        must hold 300 pixels an inch or more where the page places it (pdfimages -list)."""
        path = os.path.join(self.dir, "print.pdf")
        proc, window = self.launch([EXTREME_POPUP, "a thousand points, shuffled"])
        self.save_as(window, path)
        wait_for(lambda: os.path.exists(path), 20, f"{path} was not written")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True, check=True,
                                timeout=60).stdout.splitlines()
        # page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        images = [line.split() for line in listed[2:] if line.strip()]
        self.assertTrue(images, f"no image in the PDF: {listed}")
        for image in images:
            with self.subTest(image=" ".join(image)):
                self.assertGreaterEqual(min(int(image[12]), int(image[13])), 300)
        # The raster covers the page at five device pixels a point: the whole picture.
        pages = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True, timeout=60).stdout
        width, height = (float(v) for v in re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+) pts", pages).groups())
        self.assertEqual((int(images[0][3]), int(images[0][4])), (round(5 * width), round(5 * height)))

    def test_a_signal_during_a_save_leaves_no_file_but_the_old_one(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                folder = tempfile.mkdtemp(dir=self.dir)
                path = os.path.join(folder, "old.svg")
                with open(path, "w") as f:
                    f.write("old")
                proc, window = self.launch([EXTREME_POPUP, "a million points, shuffled"])
                self.fill_save_dialog(window, path)
                question = self.x.find_window(MESSAGE_TITLE, timeout=10)
                self.x.run(["xdotool", "windowactivate", "--sync", str(question), "key", "Return"])
                # Signals every few milliseconds from the answer on, through the save.
                while proc.poll() is None:
                    proc.send_signal(sig)
                    time.sleep(0.003)
                finish(proc)
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual(os.listdir(folder), ["old.svg"])
                with open(path) as f:
                    content = f.read()
                self.assertTrue(content == "old" or content.rstrip().endswith("</svg>"), content[-40:])

    def test_a_cancelled_or_failed_save_adds_no_recent_file(self):
        recent = os.path.join(self.x.home, ".local/share/recently-used.xbel")
        os.makedirs(os.path.dirname(recent))
        with open(recent, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"\n      '
                    'xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"\n      '
                    'xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"\n>\n'
                    '<bookmark href="file:///kept/earlier.png" added="2024-01-01T00:00:00Z" '
                    'modified="2024-01-01T00:00:00Z" visited="2024-01-01T00:00:00Z">\n'
                    '  <info><metadata owner="http://freedesktop.org"><mime:mime-type type="image/png"/>'
                    '<bookmark:applications><bookmark:application name="other" exec="other" '
                    'modified="2024-01-01T00:00:00Z" count="1"/></bookmark:applications></metadata></info>\n'
                    '</bookmark>\n</xbel>\n')
        with open(recent, "rb") as f:
            before = f.read()
        proc, window = self.launch([PLORVIK])
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.key(chooser, "Escape")
        wait_for(lambda: not self.x.windows(SAVE_TITLE), 10, "the save dialog stayed")
        self.save_as(window, "/proc/nope.png")
        message = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.key(message, "Escape")
        time.sleep(1)  # GTK writes its recent files a quarter of a second after a change
        with open(recent, "rb") as f:
            self.assertEqual(f.read(), before)
        saved = os.path.join(self.dir, "saved.png")
        self.save_as(window, saved)
        wait_for(lambda: os.path.exists(saved), 10, "not saved")
        time.sleep(1)
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        with open(recent) as f:
            self.assertIn("saved.png", f.read(), "a successful save is a recent file")

    # -- the display --

    def test_a_lost_display_returns_to_the_caller(self):
        out = os.path.join(self.dir, "stdout")
        with open(out, "w") as f:
            proc = subprocess.Popen([EXTREME_POPUP, "two points"], env=self.x.env, stdout=f, stderr=subprocess.PIPE,
                                    text=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        self.x.find_window("extreme", proc=proc)
        self.x.kill_server()
        status, err = finish(proc)
        # XYGraphPopup returned kPopupNoWindow (-4), and the caller ended as a program does.
        self.assertEqual((status, err), (4, f"plorvik: lost the connection to display '{self.x.display}'\n"))
        with open(out) as f:
            self.assertEqual(f.read(), "two points: 2 points\n")


if __name__ == "__main__":
    unittest.main()
