# SPDX-License-Identifier: MIT
"""plorvik.exe under wine in German and in Dutch: wine takes the user's UI language from
the Unix locale (LC_ALL, LC_MESSAGES, LANG), and the program then picks that language's
texts from the translations built into it. The save dialog is found by its translated
title; the data copied keeps '.' for its decimals. A prefix of its own, so that no other
test starts in a language it does not expect.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wine_case import WINE, WineCase  # noqa: E402
from xsession import wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
SAVE_TITLES = {"de_DE.UTF-8": "Diagramm speichern", "nl_NL.UTF-8": "Grafiek opslaan", "C.UTF-8": "Save the graph"}


class WindowsLanguageTest(WineCase):
    def command(self, *args):
        return [WINE, PLORVIK, *args]

    def clipboard(self):
        return self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False)

    def test_the_save_dialog_is_titled_in_the_users_language_and_numbers_stay_as_everywhere(self):
        for locale, title in SAVE_TITLES.items():
            with self.subTest(locale=locale):
                proc, window = self.launch(env={"LANG": locale, "LC_ALL": locale, "LANGUAGE": ""})
                self.shot(window, f"start-{locale}")
                self.x.key(window, "ctrl+c")
                text = wait_for(lambda: self.clipboard(), 15, "nothing on the clipboard")
                lines = text.splitlines()
                self.assertEqual(lines[:2], ["x\ty", "0\t-0"])
                self.assertEqual(lines[36], "0.35000000000000003\t-1.2250000000000003")
                self.assertNotIn(",", text)
                self.x.key(window, "ctrl+s")
                dialog = self.x.find_window(title, timeout=30, proc=proc)
                self.x.key(dialog, "Escape")
                wait_for(lambda: not self.x.windows(title), 30, f"the dialog {title!r} stayed up")
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)
                # The next copy must be this launch's: the clipboard is emptied between them
                # (xclip stays to serve it, its output elsewhere).
                subprocess.run(["sh", "-c", "xclip -selection clipboard -i /dev/null >/dev/null 2>&1"], env=self.x.env,
                               timeout=30)
                wait_for(lambda: not self.clipboard(), 10, "the clipboard was not emptied")


if __name__ == "__main__":
    unittest.main()
