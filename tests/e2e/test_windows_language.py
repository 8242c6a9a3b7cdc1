# SPDX-License-Identifier: MIT
"""plorvik.exe under wine in each language it has, and in one it has none for: wine takes
the user's UI language from the Unix locale (LC_ALL, LC_MESSAGES, LANG), and the program
then picks that language's texts from the translations built into it. The save dialog is
found by its translated title; the data copied keeps '.' for its decimals. The question
before replacing a file is read through window_texts.exe, as X sees no controls of wine's:
in French it is French, buttons included; in Brazilian Portuguese, which wine speaks and we
do not, it is English, buttons included, never wine's "Sim" and "Não" under our English.
A prefix of its own, so that no other test starts in a language it does not expect.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from popup_case import TITLE  # noqa: E402
from wine_case import WINE, WineCase  # noqa: E402
from xsession import wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
WINDOW_TEXTS = os.environ.get("WINDOW_TEXTS", "build/windows/tests/e2e/window_texts.exe")

# The save dialog's title in each locale; where a question is given, the one asked before
# replacing an existing "graph.svg" and its buttons, '&' before their access keys.
LANGUAGES = {
    "de_DE.UTF-8": {"save": "Diagramm speichern"},
    "nl_NL.UTF-8": {"save": "Grafiek opslaan"},
    "fr_FR.UTF-8": {"save": "Enregistrer le graphique",
                    "question": "graph.svg existe déjà.\nVoulez-vous le remplacer\u00a0?",
                    "buttons": {"&Remplacer", "A&nnuler"}},
    "es_ES.UTF-8": {"save": "Guardar el gráfico"},
    "it_IT.UTF-8": {"save": "Salva il grafico"},
    "pt_BR.UTF-8": {"save": "Save the graph",
                    "question": "graph.svg already exists.\nDo you want to replace it?",
                    "buttons": {"&Replace", "&Cancel"}},
    "C.UTF-8": {"save": "Save the graph"},
}


class WindowsLanguageTest(WineCase):
    def command(self, *args):
        return [WINE, PLORVIK, *args]

    def clipboard(self):
        return self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False)

    def controls(self, title):
        """Each visible window titled `title`: its controls' (class, text), read in the prefix."""
        run = subprocess.run([WINE, WINDOW_TEXTS, title], env=dict(self.x.env, **self.wine_env), capture_output=True,
                             timeout=60, encoding="utf-8")
        windows = []
        for line in run.stdout.replace("\r\n", "\n").split("\n"):
            kind, _, text = line.partition("\t")
            if kind == "window":
                windows.append([])
            elif kind and windows:
                windows[-1].append((kind, text.replace("\\n", "\n")))
        return windows

    def question(self, title):
        """The controls of the window titled `title` that is not the pop-up (whose only
        button is OK), once it shows its buttons."""
        def asked():
            for controls in self.controls(title):
                buttons = {text for kind, text in controls if kind.lower() == "button"}
                if buttons and buttons != {"OK"}:
                    return controls
            return None
        return wait_for(asked, 30, f"no question: {self.controls(title)}")

    def test_dialogs_and_questions_are_in_one_language_and_numbers_stay_as_everywhere(self):
        folder = tempfile.mkdtemp(prefix="plorvik-wine-language-")
        self.addCleanup(shutil.rmtree, folder, True)
        existing = os.path.join(folder, "graph.svg")
        with open(existing, "wb") as f:
            f.write(b"kept")
        for locale, say in LANGUAGES.items():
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
                dialog = self.x.find_window(say["save"], timeout=30, proc=proc)
                if "question" in say:
                    # PNG is chosen in the list: wine's dialog returns "graph.svg.png", which
                    # is not there, and plorvik asks about the "graph.svg" typed.
                    time.sleep(1)
                    self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "--clearmodifiers", "Home",
                                "shift+End"])
                    self.x.run(["xdotool", "type", "--delay", "20", "Z:" + existing.replace("/", "\\")])
                    self.x.run(["xdotool", "key", "Return"])
                    controls = self.question(TITLE)
                    self.x.run(["import", "-window", "root", os.path.join(self.shots, f"question-{locale}.png")])
                    self.assertEqual({text for kind, text in controls if kind.lower() == "button"}, say["buttons"],
                                     controls)
                    self.assertIn(say["question"], [text for _, text in controls], controls)
                    box = [w for w in self.x.windows(TITLE) if w != window][0]
                    # Escape is Cancel: not replaced, and the dialog comes back, to be left.
                    self.x.key(box, "Escape")
                    dialog = self.x.find_window(say["save"], timeout=30, proc=proc)
                    with open(existing, "rb") as f:
                        self.assertEqual(f.read(), b"kept")
                    time.sleep(1)
                self.x.key(dialog, "Escape")
                wait_for(lambda: not self.x.windows(say["save"]), 30, f"the dialog {say['save']!r} stayed up")
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)
                # The next copy must be this launch's: the clipboard is emptied between them
                # (xclip stays to serve it, its output elsewhere).
                subprocess.run(["sh", "-c", "xclip -selection clipboard -i /dev/null >/dev/null 2>&1"], env=self.x.env,
                               timeout=30)
                wait_for(lambda: not self.clipboard(), 10, "the clipboard was not emptied")


if __name__ == "__main__":
    unittest.main()
