# SPDX-License-Identifier: MIT
"""Copies and saves that hold, under wine: plorvik.exe replacing a hidden file keeps it
hidden, one with a hard link keeps the link (and its mode), refuses a read-only one with a message that fits the screen and leaves it as it
was, saves a name of 255 characters, and leaves nothing but the picture in the folder;
extreme_popup.exe copies a long series on a thread of its own and ends with 0 on Escape
while the copy of ten million samples is made and once a million are on the clipboard.

File attributes are read with wine's own `attrib`, which is what Windows programs see."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from popup_case import TITLE  # noqa: E402
from wine_case import WINE, WineCase  # noqa: E402
from xsession import finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/windows/tests/hardening/extreme_popup.exe")
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"
SCREEN_WIDTH = 1280


def windows_path(path):
    """A host path as wine's drive Z: shows it."""
    return "Z:" + path.replace("/", "\\")


def head(path):
    with open(path, "rb") as f:
        return f.read(8)


class WineKeepingTest(WineCase):
    program = PLORVIK

    def command(self, *args):
        return [WINE, self.program, *args]

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="plorvik-wine-keep-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def attributes(self, path):
        """The attribute letters wine's attrib shows for `path` (R, H, S, A)."""
        out = self.wine([WINE, "cmd", "/c", "attrib", windows_path(path)]).stdout
        line = next(l for l in out.splitlines() if l.strip())
        return set(line[:line.index("Z:")].replace(" ", ""))

    def set_attribute(self, path, letter):
        self.wine([WINE, "cmd", "/c", "attrib", "+" + letter, windows_path(path)])
        self.assertIn(letter, self.attributes(path), f"attrib could not set {letter} on {path}")

    def answer_replace(self, window):
        """The dialog's question whether to replace the file: answered yes."""
        question = wait_for(lambda: [w for w in self.x.windows("Save the graph")][1:], 30,
                            "no question before replacing")[0]
        time.sleep(0.5)
        self.x.key(question, "alt+y")

    def message_box(self, popup):
        return wait_for(lambda: [w for w in self.x.windows(TITLE) if w != popup], 30, "no message box")[0]

    def test_saves_keep_what_they_replace_and_leave_nothing_else(self):
        proc, window = self.launch()
        self.shot(window, "keep-before")

        with self.subTest(case="hidden file replaced"):
            hidden = os.path.join(self.folder, "hidden.png")
            with open(hidden, "wb") as f:
                f.write(b"old")
            self.set_attribute(hidden, "H")
            self.save_through_dialog(window, hidden)
            self.answer_replace(window)
            wait_for(lambda: head(hidden) == PNG_MAGIC, 30, "the hidden file was not replaced")
            self.assertIn("H", self.attributes(hidden))
            self.assertNotIn("R", self.attributes(hidden))
            self.assertEqual(os.listdir(self.folder), ["hidden.png"], "a temporary file was left")
            os.remove(hidden)

        with self.subTest(case="hard link kept"):
            # ReplaceFileW gives the name a new file, as on Windows, which would leave the
            # other name with the old bytes: a file with other names is written in place,
            # which keeps its host mode too (a renamed file gets wine's 0644).
            linked, other = os.path.join(self.folder, "linked.png"), os.path.join(self.folder, "other name.png")
            with open(linked, "wb") as f:
                f.write(b"old")
            os.chmod(linked, 0o600)
            os.link(linked, other)
            self.save_through_dialog(window, linked)
            self.answer_replace(window)
            wait_for(lambda: head(linked) == PNG_MAGIC, 30, "the linked file was not replaced")
            self.assertEqual(os.stat(linked).st_ino, os.stat(other).st_ino, "the hard link was split")
            self.assertEqual(head(other), PNG_MAGIC)
            self.assertEqual(oct(os.stat(linked).st_mode & 0o777), oct(0o600))
            self.assertEqual(sorted(os.listdir(self.folder)), ["linked.png", "other name.png"], "a temporary file was left")
            os.remove(linked)
            os.remove(other)

        with self.subTest(case="read-only file refused"):
            # A long name, so that the message box has a long line to wrap.
            readonly = os.path.join(self.folder, "r" * 200 + ".png")
            with open(readonly, "wb") as f:
                f.write(b"old")
            self.set_attribute(readonly, "R")
            self.save_through_dialog(window, readonly)
            self.answer_replace(window)
            box = self.message_box(window)
            path = os.path.join(self.shots, "read-only-message.png")
            wait_for(lambda: graph_image.dark_pixels(graph_image.load(self.x.screenshot(box, path))) > 50, 15,
                     f"no text in the message box, {path}")
            x, _, width, _ = self.x.geometry(box)
            self.assertLessEqual(width, SCREEN_WIDTH, f"the message box is wider than the screen ({path})")
            self.assertGreaterEqual(x, 0)
            self.x.key(box, "Return")
            wait_for(lambda: box not in self.x.windows(TITLE), 30, "the message box stayed")
            with open(readonly, "rb") as f:
                self.assertEqual(f.read(), b"old")
            self.assertIn("R", self.attributes(readonly))
            self.assertEqual(os.listdir(self.folder), [os.path.basename(readonly)], "a temporary file was left")
            subprocess.run(["chmod", "u+w", readonly])
            os.remove(readonly)

        with self.subTest(case="a path as long as the dialog gives"):
            # wine's dialog cuts a path at MAX_PATH - 1 = 259 characters: the longest name it
            # gives in this folder, the temporary file beside it being shorter.
            prefix = windows_path(self.folder) + "\\"
            long_name = os.path.join(self.folder, "n" * (259 - len(prefix) - 4) + ".png")
            self.save_through_dialog(window, long_name)
            wait_for(lambda: os.path.exists(long_name), 30, "the long name was not saved")
            wait_for(lambda: head(long_name) == PNG_MAGIC, 30, "not a PNG under the long name")
            self.assertEqual(os.listdir(self.folder), [os.path.basename(long_name)], "a temporary file was left")

        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def clipboard_text(self):
        run = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"], env=self.x.env,
                             capture_output=True, timeout=120)
        return run.stdout if run.returncode == 0 else b""

    def test_copy_data_of_a_long_series_ends_with_zero_on_escape(self):
        # Ten million samples while their copy is made; a million read back whole, since
        # wine hands X a text of 283 MB in one property, which Xvfb refuses.
        self.program = EXTREME_POPUP
        for when, case, rows in (("while the copy is made", "ten million points", 10_000_000),
                                 ("once it is on the clipboard", "a million points", 1_000_000)):
            with self.subTest(when=when, case=case):
                subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.x.env, timeout=30)
                proc = self.x.start(self.command(case), env=self.wine_env)
                self.procs.append(proc)
                window = self.x.find_window("extreme", timeout=self.window_timeout, proc=proc)
                wait_for(lambda: self.x.geometry(window)[2] > 100, 10, "the window was never sized")
                time.sleep(2)
                self.x.key(window, "ctrl+c")
                if when == "once it is on the clipboard":
                    start = time.monotonic()
                    text = wait_for(self.clipboard_text, 120, "no text on the clipboard")
                    print(f"{case}: {len(text) / 1e6:.0f} MB on the clipboard, read "
                          f"{time.monotonic() - start:.1f} s after Ctrl+C")
                    # wine hands CF_UNICODETEXT's CRLF to X as LF.
                    text = text.replace(b"\r\n", b"\n")
                    self.assertEqual(text.count(b"\n"), rows + 1)
                    self.assertTrue(text.startswith(b"x\ty\n0\t-0\n"), text[:40])
                    x = (rows - 1) / rows
                    self.assertTrue(text.endswith(f"\n{x!r}\t{-10 * x * x!r}\n".encode()), text[-60:])
                self.x.key(window, "Escape")
                status, err = finish(proc, timeout=60)
                self.assertEqual(status, 0, f"exit status {status}, stderr: {err!r}")
                # extreme_popup's one line before the call, and nothing from the copy.
                self.assertEqual(err, "")


if __name__ == "__main__":
    unittest.main()
