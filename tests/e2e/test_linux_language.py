# SPDX-License-Identifier: MIT
"""plorvik in German, Dutch, French and a language it has no catalogue for (Brazilian
Portuguese) on a virtual X display: the hint line, the chart's description, the context
menu, the save dialog and the question before replacing a file read in the desktop's
language, or wholly in English, buttons included, where plorvik has none of it; found by
their window titles and read through AT-SPI as a screen reader does. The numbers stay
written one way (the readout, the description and the data copied to the clipboard),
whatever the locale's decimal sign.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from accessibility_session import AccessibleCase  # noqa: E402
from xsession import finish, wait_for  # noqa: E402


# What each language must say. Our dialogs' buttons are our catalogue's words, written as
# GTK writes its own; where we have no catalogue (pt_BR) every text of ours, buttons too,
# is English, and none is GTK's Portuguese ("foreign": words no button of the save dialog
# may read; the Set view dialog and the question show no button but ours).
ENGLISH = {"Cancel", "Save", "Replace"}
LANGUAGES = {
    "de_DE.UTF-8": {
        "hint": "Zeigen Sie auf die Kurve oder verwenden Sie die Pfeiltasten; Rechtsklick öffnet das Menü.",
        "description": "XY-Diagramm mit 100 Punkten; x von 0 bis 0.99; y von -9.801 bis -0",
        "menu": ["Daten kopieren", "Bild kopieren", "Speichern unter …", "Vergrößern", "Verkleinern",
                 "Gesamtes Diagramm", "Ansicht festlegen …", "Ansichtsbereiche kopieren", "Zurück", "Vorwärts",
                 "Gitterlinien anzeigen", "Punkt markieren", "Markierung entfernen"],
        "set view": "Ansicht festlegen",
        "fields": ["x von", "x bis", "y von", "y bis"],
        "comma": "»x von« enthält ein Komma: schreiben Sie das Dezimaltrennzeichen als Punkt (1.5) und keine "
                 "Tausendertrennzeichen.",
        "view buttons": {"Abbrechen", "OK"},
        "save": "Diagramm speichern",
        "save buttons": {"Abbrechen", "Speichern"},
        "types": ["PNG-Bild", "SVG-Bild", "PDF-Dokument"],
        "question title": "Speichern des Diagramms",
        "question": "Eine Datei namens »y tegen x.png« existiert bereits. Möchten Sie diese ersetzen?",
        "question buttons": {"Abbrechen", "Ersetzen", "OK"},
        "foreign": ENGLISH,
    },
    "nl_NL.UTF-8": {
        "hint": "Wijs de curve aan of gebruik de pijltjestoetsen; klik met rechts voor het menu.",
        "description": "XY-grafiek met 100 punten; x van 0 tot 0.99; y van -9.801 tot -0",
        "menu": ["Gegevens kopiëren", "Afbeelding kopiëren", "Opslaan als…", "Inzoomen", "Uitzoomen",
                 "Hele grafiek", "Weergave instellen…", "Weergavebereiken kopiëren", "Terug", "Vooruit",
                 "Raster tonen", "Punt markeren", "Markering opheffen"],
        "set view": "Weergave instellen",
        "fields": ["x van", "x tot", "y van", "y tot"],
        "comma": "‘x van’ bevat een komma: schrijf het decimaalteken als punt (1.5), en geen scheidingstekens "
                 "tussen duizendtallen.",
        "view buttons": {"Annuleren", "Ok"},
        "save": "Grafiek opslaan",
        "save buttons": {"Annuleren", "Opslaan"},
        "types": ["PNG-afbeelding", "SVG-afbeelding", "PDF-document"],
        "question title": "Opslaan van de grafiek",
        "question": "Een bestand met de naam ‘y tegen x.png’ bestaat al. Wilt u het vervangen?",
        "question buttons": {"Annuleren", "Vervangen", "Ok"},
        "foreign": ENGLISH,
    },
    # French sets a no-break space inside its quotes and before ; : and ?.
    "fr_FR.UTF-8": {
        "hint": "Pointez la courbe ou utilisez les touches fléchées\u00a0; clic droit pour le menu.",
        "description": "Graphique XY de 100 points\u00a0; x de 0 à 0.99\u00a0; y de -9.801 à -0",
        "menu": ["Copier les données", "Copier l’image", "Enregistrer sous…", "Zoom avant", "Zoom arrière",
                 "Graphique entier", "Définir la vue…", "Copier les plages de la vue", "Précédent", "Suivant",
                 "Afficher la grille", "Marquer l’échantillon", "Effacer la marque"],
        "set view": "Définir la vue",
        "fields": ["x de", "x à", "y de", "y à"],
        "comma": "«\u00a0x de\u00a0» contient une virgule\u00a0: écrivez la virgule décimale comme un point (1.5), "
                 "sans séparateur de milliers.",
        "view buttons": {"Annuler", "Valider"},
        "save": "Enregistrer le graphique",
        "save buttons": {"Annuler", "Enregistrer"},
        "types": ["Image PNG", "Image SVG", "Document PDF"],
        "question title": "Enregistrement du graphique",
        "question": "Un fichier nommé «\u00a0y tegen x.png\u00a0» existe déjà. Voulez-vous le remplacer\u00a0?",
        "question buttons": {"Annuler", "Remplacer", "Valider"},
        "foreign": ENGLISH,
    },
    # No catalogue of ours: English throughout, though GTK has Portuguese for its own.
    "pt_BR.UTF-8": {
        "hint": "Point at the curve or use the arrow keys; right-click for the menu.",
        "description": "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0",
        "menu": ["Copy data", "Copy image", "Save as…", "Zoom in", "Zoom out", "Whole graph", "Set view…",
                 "Copy view ranges", "Back", "Forward", "Show grid", "Mark sample", "Clear mark"],
        "set view": "Set view",
        "fields": ["x from", "x to", "y from", "y to"],
        "comma": "“x from” has a comma: write the decimal point as a point (1.5), and no separators between thousands.",
        "view buttons": {"Cancel", "OK"},
        "save": "Save the graph",
        "save buttons": {"Cancel", "Save"},
        "types": ["PNG image", "SVG image", "PDF document"],
        "question title": "Saving the graph",
        "question": "A file named “y tegen x.png” already exists. Do you want to replace it?",
        "question buttons": {"Cancel", "Replace", "OK"},
        "foreign": {"Cancelar", "Salvar", "Substituir"},
    },
}


class LanguageTest(AccessibleCase):
    maxDiff = None
    SCREEN = "1280x960x24"
    SHOTS = "plorvik-language-"

    def nodes(self, root, role=None, showing=True):
        """Every accessible under `root` (of `role`), those on screen only with `showing`."""
        out, stack = [], [root]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            node.clear_cache()
            if (role is None or node.get_role() == role) and (
                    not showing or node.get_state_set().contains(self.Atspi.StateType.SHOWING)):
                out.append(node)
            stack.extend(node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
        return out

    def names(self, root, role):
        return [n.get_name() for n in self.nodes(root, role)]

    def menu_entries(self, root):
        """The menu's entries in order, the check items (Show grid) among them."""
        roles = (self.Atspi.Role.MENU_ITEM, self.Atspi.Role.CHECK_MENU_ITEM)
        return [n.get_name() for n in self.nodes(root) if n.get_role() in roles]

    def text_of(self, node):
        return self.Atspi.Text.get_text(node, 0, self.Atspi.Text.get_character_count(node))

    def keys(self, window, *names):
        self.x.run(["xdotool", "windowactivate", "--sync", str(window), "key", "--clearmodifiers", "--delay", "30", *names])
        self.x.run(["xdotool", "keyup", *sorted(set(names))], check=False)

    def window_titled(self, title, proc):
        return self.x.find_window(title, timeout=15, proc=proc)

    def test_menu_dialogs_and_messages_in_the_desktops_language_with_numbers_as_everywhere(self):
        Atspi = self.Atspi
        folder = tempfile.mkdtemp(prefix="plorvik-language-save-")
        existing = os.path.join(folder, "y tegen x.png")
        with open(existing, "wb") as f:
            f.write(b"kept")
        for locale, say in LANGUAGES.items():
            with self.subTest(locale=locale):
                in_locale = dict(self.bus.env, LANG=locale, LC_ALL=locale, LANGUAGE="")
                self.x.run(["xdotool", "mousemove", "0", "0"])
                proc, window = self.launch(popen=lambda argv, env=None: subprocess.Popen(
                    argv, env=in_locale, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
                self.shot(window, f"start-{locale}")
                app = self.application(proc)
                label = wait_for(lambda: self.nodes(app, Atspi.Role.LABEL), 10, "no readout label")[0]
                self.assertEqual(self.text_of(label), say["hint"])
                chart = self.nodes(app, Atspi.Role.CHART)[0]
                self.assertEqual(chart.get_description(), say["description"])

                # The context menu, from the keyboard.
                self.keys(window, "shift+F10")
                entries = wait_for(lambda: self.menu_entries(app), 10, "the menu did not open")
                self.assertEqual(entries, say["menu"])
                # GTK writes the shortcuts beside the entries itself ("Strg+C"): kept for a look.
                self.x.run(["import", "-window", "root", os.path.join(self.shots, f"menu-{locale}.png")])
                self.x.run(["xdotool", "key", "Escape"])
                wait_for(lambda: not self.names(app, Atspi.Role.MENU_ITEM), 10, "the menu did not close")

                # Numbers: the readout and the data copied keep '.' for the decimals.
                self.keys(window, "Home")
                for _ in range(35):
                    self.keys(window, "Right")
                wait_for(lambda: self.text_of(label) == "35   x = 0.35000000000000003   y = -1.2250000000000003", 10,
                         f"the readout reads {self.text_of(label)!r}")
                self.keys(window, "ctrl+c")
                copied = wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False), 10,
                                  "nothing was copied")
                lines = copied.splitlines()
                self.assertEqual(lines[0], "x\ty")
                self.assertEqual(lines[36], "0.35000000000000003\t-1.2250000000000003")
                self.assertNotIn(",", copied)

                # The Set view dialog: its title, its fields named by their labels, and a
                # number written with a comma refused in the language's words.
                self.keys(window, "ctrl+l")
                dialog = self.window_titled(say["set view"], proc)
                fields = wait_for(lambda: [n for n in self.nodes(app) if n.get_name() in say["fields"] and
                                           n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)], 10, "no named fields")
                self.assertEqual(sorted(n.get_name() for n in fields), sorted(say["fields"]))
                # Its Cancel and OK, and the pop-up's OK behind it, all in the one language.
                self.assertEqual(set(self.names(app, Atspi.Role.PUSH_BUTTON)), say["view buttons"])
                time.sleep(0.5)
                self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "type", "0,5"])
                self.x.run(["xdotool", "key", "Return"])
                wait_for(lambda: say["comma"] in [self.text_of(n) for n in self.nodes(app, Atspi.Role.LABEL)], 10,
                         f"the dialog says {[self.text_of(n) for n in self.nodes(app, Atspi.Role.LABEL)]}")
                self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Escape"])
                wait_for(lambda: not self.x.windows(say["set view"]), 10, "the Set view dialog stayed")

                # The save dialog: its title, its buttons and its type list.
                self.keys(window, "ctrl+s")
                dialog = self.window_titled(say["save"], proc)
                buttons = wait_for(lambda: set(self.names(app, Atspi.Role.PUSH_BUTTON)) >= say["save buttons"] and
                                   self.names(app, Atspi.Role.PUSH_BUTTON), 10,
                                   f"the save dialog's buttons: {self.names(app, Atspi.Role.PUSH_BUTTON)}")
                self.assertFalse(say["foreign"] & set(buttons), f"the save dialog's buttons: {buttons}")
                types = [n.get_name() for n in self.nodes(app, Atspi.Role.MENU_ITEM, showing=False)]
                for name in say["types"]:
                    self.assertIn(name, types)

                # Over a file that is there: the question before replacing.
                time.sleep(0.5)
                self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "--clearmodifiers", "ctrl+a"])
                self.x.run(["xdotool", "type", "--delay", "5", existing])
                # A person's pause before Enter: GTK 3.24's chooser, closed while its name entry
                # still loads the typed folder for completion, logs criticals (as in
                # test_linux_instrument).
                time.sleep(0.5)
                self.x.run(["xdotool", "key", "Return"])
                question = self.window_titled(say["question title"], proc)
                wait_for(lambda: say["question"] in [self.text_of(n) for n in self.nodes(app, Atspi.Role.LABEL)], 10,
                         f"the question reads {[self.text_of(n) for n in self.nodes(app, Atspi.Role.LABEL)]}")
                # Its two buttons and the pop-up's OK behind it, all in the one language.
                self.assertEqual(set(self.names(app, Atspi.Role.PUSH_BUTTON)), say["question buttons"])
                self.x.run(["xdotool", "windowactivate", "--sync", str(question), "key", "Escape"])
                # Not replaced: the dialog asks again, and Escape leaves it.
                dialog = self.window_titled(say["save"], proc)
                time.sleep(0.5)
                self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Escape"])
                wait_for(lambda: not self.x.windows(say["save"]), 10, "the save dialog stayed")
                with open(existing, "rb") as f:
                    self.assertEqual(f.read(), b"kept")
                self.keys(window, "Escape")
                status, err = finish(proc, timeout=self.exit_timeout)
                self.assertEqual((status, err), (0, ""))


if __name__ == "__main__":
    unittest.main()
