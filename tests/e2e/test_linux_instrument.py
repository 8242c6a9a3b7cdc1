# SPDX-License-Identifier: MIT
"""Working plorvik's graph on a virtual X display as a person does: zooming with the wheel
and back with Ctrl+0, copying the data with Ctrl+C (read back with xclip), and saving the
picture through the real save dialog as PNG, SVG and PDF, including names and folders
that cannot be saved to.
"""
import io
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from sample_bits import bits, samples  # noqa: E402
from popup_case import SessionCase  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
SAVE_TITLE = "Save the graph"
MESSAGE_TITLE = "Saving the graph"


class InstrumentTest(SessionCase):
    maxDiff = None
    SHOTS = "plorvik-instrument-"

    def command(self, *args):
        return [PLORVIK, *args]

    def park_pointer(self):
        """Moves the pointer off the window, so that no sample is ringed."""
        self.x.run(["xdotool", "mousemove", "0", "0"])

    def graph_shot(self, window, name):
        self.park_pointer()
        time.sleep(0.3)
        image = self.shot(window, name)
        w, h = image.size
        # The graph alone: the readout line and the button below it say other things, and
        # the focus ring round its edge comes and goes with the keys and clicks.
        return image.crop((6, 6, w - 6, h - 70))

    def x_labels(self, image):
        """The band under the plot where the x tick labels are."""
        w, h = image.size
        return image.crop((0, h - 50, w, h - 25)).tobytes()

    def type_into(self, window, text):
        self.x.run(["xdotool", "windowactivate", "--sync", str(window), "key", "--clearmodifiers", "ctrl+a"])
        # xdotool types a character outside the keymap by remapping a spare key for it,
        # which a quick typist outruns.
        self.x.run(["xdotool", "type", "--delay", "5" if text.isascii() else "60", text])
        # A person's pause before Enter. The chooser's name entry loads the typed folder for
        # its completion as it goes; GTK 3.24's chooser, closed before that load ends,
        # hears the entry change after its file list is gone and logs criticals about it.
        time.sleep(0.5)
        self.x.run(["xdotool", "key", "Return"])

    def save_as(self, window, path):
        """Ctrl+S, then the save dialog as a person fills it in."""
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.type_into(chooser, path)
        return chooser

    def wait_gone(self, title, timeout=10):
        wait_for(lambda: not self.x.windows(title), timeout, f"the window {title!r} stayed")

    def test_the_wheel_zooms_about_the_pointer_and_a_double_click_brings_back_the_first_view(self):
        proc, window = self.launch()
        first = self.graph_shot(window, "first")
        _, _, w, h = self.x.geometry(window)
        # A point of the curve, in the graph's picture, and where the pointer goes in the
        # window (the picture is 6 pixels in from the window's edges).
        at_x = w // 2
        pointer = (at_x + 6, graph_image.curve_y(first, at_x) + 6)
        self.assert_wheel_zooms_about(window, first, pointer, at_x,
                                      lambda name: self.graph_shot(window, name).tobytes() == first.tobytes())
        # Shift+arrows pan, and Ctrl+0 goes back to the very first picture too.
        self.x.key(window, "shift+Right")
        self.assertNotEqual(self.graph_shot(window, "panned").tobytes(), first.tobytes(), "Shift+Right did not pan")
        self.x.key(window, "ctrl+0")
        wait_for(lambda: self.graph_shot(window, "back").tobytes() == first.tobytes(), 10,
                 "Ctrl+0 did not bring back the first view")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def changed_shot(self, window, name, than, what):
        """The graph's picture once it differs from `than` (bytes of an earlier one)."""
        return wait_for(lambda: (lambda g: g.tobytes() != than and g)(self.graph_shot(window, name)), 10,
                        f"{what} changed nothing")

    def test_back_and_forward_bring_back_each_earlier_picture_exactly(self):
        proc, window = self.launch()
        pictures = [self.graph_shot(window, "history-0").tobytes()]
        for key in ("ctrl+equal", "shift+Right"):
            self.x.key(window, key)
            pictures.append(self.changed_shot(window, f"history-{len(pictures)}", pictures[-1], key).tobytes())
        # Back past the first view and forward past the newest stay where they are; the
        # menu's Forward (its access key) is Alt+Right. A new view after going back drops
        # the one ahead: Forward then leaves it as it is.
        walk = (("alt+Left", 1), ("alt+Left", 0), ("alt+Left", 0), ("alt+Right", 1), ("menu f", 2),
                ("alt+Right", 2), ("alt+Left", 1), ("shift+Up", None), ("alt+Right", None), ("alt+Left", 1))
        for step, (keys, want) in enumerate(walk):
            with self.subTest(step=step, keys=keys):
                if keys == "menu f":
                    self.x.key(window, "Menu")
                    time.sleep(1)
                    self.x.run(["xdotool", "key", "f"])
                else:
                    self.x.key(window, keys)
                if want is None and keys == "shift+Up":
                    pictures.append(self.changed_shot(window, f"history-walk-{step}", pictures[1], keys).tobytes())
                    continue
                expected = pictures[-1] if want is None else pictures[want]
                wait_for(lambda: self.graph_shot(window, f"history-walk-{step}").tobytes() == expected, 10,
                         f"{keys} did not bring back picture {want}")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_g_turns_the_grid_off_and_on_and_the_tick_marks_and_labels_stay(self):
        proc, window = self.launch()
        on = self.graph_shot(window, "grid-on")
        frame = graph_image.frame_box(on)
        columns = graph_image.grid_columns(on, frame)
        self.assertGreaterEqual(len(columns), 4, f"no grid lines to be seen inside {frame}")
        self.assertEqual(graph_image.tick_marks(on, frame, columns), columns, "a grid line without its tick mark")
        for way in ("G", "the menu's Show grid"):
            with self.subTest(way=way):
                if way == "G":
                    self.x.key(window, "g")
                else:
                    self.x.key(window, "Menu")
                    time.sleep(1)
                    self.x.run(["xdotool", "key", "g"])
                off = self.changed_shot(window, "grid-off", on.tobytes(), way)
                self.assertEqual(graph_image.grid_columns(off, frame), [], "grid lines still drawn")
                self.assertEqual(graph_image.frame_box(off), frame)
                self.assertEqual(graph_image.tick_marks(off, frame, columns), columns, "tick marks gone with the grid")
                # The x labels, under the tick marks, as they were.
                labels = (0, frame[3] + 6, frame[2] + 20, frame[3] + 30)
                self.assertEqual(off.crop(labels).tobytes(), on.crop(labels).tobytes(), "the x labels changed")
                self.x.key(window, "g")
                wait_for(lambda: self.graph_shot(window, "grid-again").tobytes() == on.tobytes(), 10,
                         "G again did not bring the grid back as it was")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_with_no_point_in_view_the_plot_says_how_to_get_back(self):
        # Panned 1.2 widths right of the data: a line of text in the middle of the plot;
        # 0.3 back, the last samples are in view and the middle is blank again.
        self.park_pointer()
        proc, window = self.launch()
        self.shot(window, "before-away")
        path = os.path.join(self.shots, "away.png")

        def middle():
            image = graph_image.load(self.x.screenshot(window, path))
            w, h = image.size
            return graph_image.dark_pixels(image.crop((w // 4, (h - 70) // 2 - 40, 3 * w // 4, (h - 70) // 2 + 10)))
        for _ in range(12):
            self.x.key(window, "shift+Right")
        wait_for(lambda: middle() > 100, 10, f"no hint in the middle of the plot ({path})")
        for _ in range(3):
            self.x.key(window, "shift+Left")
        wait_for(lambda: middle() == 0, 10, f"the hint stayed with points in view ({path})")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_keys_the_graph_does_not_use_reach_the_dialog(self):
        for keys in (["Tab", "space"], ["alt+o"]):
            with self.subTest(keys=keys):
                proc, window = self.launch()
                self.graph_shot(window, "keys")
                # Space is not the graph's: while the graph has the focus it does nothing.
                self.x.key(window, "space")
                time.sleep(0.5)
                self.assertIsNone(proc.poll(), "space dismissed the pop-up from the graph")
                # Tab takes the focus on to OK, which space presses; Alt+O is OK's mnemonic.
                for key in keys:
                    self.x.key(window, key)
                self.assert_ended_cleanly(proc)

    def test_a_typed_view_is_shown_exactly_and_copy_view_ranges_reads_it_back(self):
        proc, window = self.launch()
        first = self.graph_shot(window, "before-set-view")
        # An exponent, spaces round a number, the shortest decimals of doubles, and -0.
        self.set_view(window, ["1e-1", " 0.35000000000000003 ", "-1.2250000000000003", "-0"])
        self.wait_gone("Set view")
        wait_for(lambda: self.x_labels(self.graph_shot(window, "set-view")) != self.x_labels(first), 10,
                 "the x labels did not change")
        typed = "x\t0.1\t0.35000000000000003\ny\t-1.2250000000000003\t-0\n"
        self.assertEqual(self.copied_view_ranges(window), typed)
        # The dialog opens with the view as it is, to the last digit: OK leaves it so.
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=10)
        time.sleep(0.5)
        self.x.key(dialog, "Return")
        self.wait_gone("Set view")
        self.assertEqual(self.copied_view_ranges(window), typed)
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_refused_view_is_told_in_the_dialog_which_stays_for_the_correction(self):
        proc, window = self.launch()
        self.graph_shot(window, "before-refused")
        whole = self.copied_view_ranges(window).splitlines()
        self.assertEqual([line.split("\t")[0] for line in whole], ["x", "y"], whole)
        dialog = self.set_view(window, ["1,5"])
        _, _, _, plain_height = self.x.geometry(dialog)
        # The message shows under the fields, and the dialog grows to hold it.
        wait_for(lambda: self.x.geometry(dialog)[3] >= plain_height + 15, 10, "the dialog says nothing")
        self.x.screenshot(dialog, os.path.join(self.shots, "refused.png"))
        self.assertEqual(self.x.windows("Set view"), [dialog], "the dialog closed on a refused number")
        # The keyboard is back in the field at fault, its text selected: typed over, it is taken.
        self.fill_fields(dialog, ["0.5"])
        self.wait_gone("Set view")
        x_hi = whole[0].split("\t")[2]
        self.assertEqual(self.copied_view_ranges(window), f"x\t0.5\t{x_hi}\n{whole[1]}\n")
        # Escape closes the dialog alone, and leaves the view as it was.
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=10)
        self.x.run(["xdotool", "type", "--delay", "20", "0.7"])
        self.x.key(dialog, "Escape")
        self.wait_gone("Set view")
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "Escape in the dialog ended the pop-up")
        self.assertEqual(self.copied_view_ranges(window), f"x\t0.5\t{x_hi}\n{whole[1]}\n")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_copy_image_puts_only_an_image_on_the_clipboard(self):
        proc, window = self.launch()
        self.graph_shot(window, "copy-image")
        self.x.key(window, "ctrl+shift+c")
        targets = wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                              check=False).split(), 10, "nothing on the clipboard")
        self.assertIn("image/png", targets)
        # GTK offers an image in every format gdk-pixbuf writes; text is what it must not offer.
        text = [t for t in targets if t in ("UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT") or t.startswith("text/plain")]
        self.assertEqual(text, [], f"text offered with the image: {targets}")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_png_saved_at_scale_two_has_twice_the_pixels(self):
        folder = tempfile.mkdtemp(prefix="plorvik-scale-", dir=self.shots)
        sizes = {}
        # A screen that holds the window at scale 2 whole.
        self.addCleanup(setattr, self, "x", self.x)
        self.x = self.enterContext(XSession(size="1600x1200x24"))
        for scale in ("1", "2"):
            proc, window = super().launch(env={"GSETTINGS_BACKEND": "memory", "GDK_SCALE": scale})
            path = os.path.join(folder, f"scale {scale}.png")
            self.save_as(window, path)
            self.wait_gone(SAVE_TITLE)
            wait_for(lambda: os.path.exists(path), 10, f"{path} was not written")
            sizes[scale] = graph_image.load(path).size
            self.dismiss(window, "Escape")
            self.assert_ended_cleanly(proc)
        self.assertEqual(sizes["2"], (2 * sizes["1"][0], 2 * sizes["1"][1]))

    def test_ctrl_c_copies_every_sample_exactly(self):
        proc, window = self.launch()
        self.x.key(window, "ctrl+c")
        text = wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False), 10,
                        "nothing on the clipboard")
        lines = text.splitlines()
        self.assertEqual(len(lines), 101)
        self.assertEqual(lines[0], "x\ty")
        self.assertEqual(lines[1], "0\t-0")
        xs, ys = samples()
        for i, line in enumerate(lines[1:]):
            x, y = line.split("\t")
            self.assertEqual(bits(float(x)), bits(xs[i]), line)
            self.assertEqual(bits(float(y)), bits(ys[i]), line)
        # The same copy offers the picture.
        targets = self.x.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"])
        self.assertIn("image/png", targets.split())
        png = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"], env=self.x.env,
                             capture_output=True, timeout=30).stdout
        path = os.path.join(self.shots, "copied.png")
        with open(path, "wb") as f:
            f.write(png)
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(path)))
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_the_copy_outlasts_the_program_with_a_clipboard_manager(self):
        """The manager keeps the targets the program lists when it ends (SAVE_TARGETS), as
        real ones do: the text and the picture both, each pasted back to the byte."""
        manager = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "clipboard_manager.py")],
                                   env=self.x.env, stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(manager.stdout.readline().strip(), "ready")
            proc, window = self.launch()
            self.x.key(window, "ctrl+c")
            wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False), 10,
                     "nothing on the clipboard")
            pasted = {target: self.paste(target) for target in ("UTF8_STRING", "image/png")}
            self.dismiss(window, "Escape")
            self.assert_ended_cleanly(proc)
            self.assertEqual(sorted(manager.stdout.readline().split()), ["UTF8_STRING", "image/png", "saved"])
            # plorvik is gone: the manager has the copy now.
            lines = pasted["UTF8_STRING"].decode().splitlines()
            self.assertEqual((len(lines), lines[1]), (101, "0\t-0"))
            self.assertTrue(pasted["image/png"].startswith(b"\x89PNG\r\n\x1a\n"))
            for target, before in pasted.items():
                with self.subTest(target=target):
                    self.assertEqual(self.paste(target), before)
        finally:
            manager.kill()
            manager.wait()
            manager.stdout.close()

    def test_a_clipboard_manager_that_never_answers_keeps_the_end_waiting_a_second_at_most(self):
        manager = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "clipboard_manager.py"),
                                    "--never-answers"], env=self.x.env, stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(manager.stdout.readline().strip(), "ready")
            proc, window = self.launch()
            self.x.key(window, "ctrl+c")
            wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False), 10,
                     "nothing on the clipboard")
            pressed = time.monotonic()
            self.dismiss(window, "Escape")
            self.assert_ended_cleanly(proc)
            took = time.monotonic() - pressed
            print(f"ended {took:.2f} s after Escape, the clipboard manager silent")
            # GTK's own store waits 10 s; ours a second. A bound on behaviour, with room.
            self.assertLess(took, 3.0)
        finally:
            manager.kill()
            manager.wait()
            manager.stdout.close()

    def paste(self, target):
        """The clipboard's `target`, as xclip pastes it."""
        return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=self.x.env,
                              capture_output=True, timeout=30, check=True).stdout

    def test_ctrl_s_saves_png_svg_and_pdf_through_the_dialog(self):
        folder = tempfile.mkdtemp(prefix="plorvik-saved-", dir=self.shots)
        proc, window = self.launch()
        mask = os.umask(0)
        os.umask(mask)
        for name, to_png in [("y tegen x.png", None),
                             ("grafiek é.svg", ["rsvg-convert", "-o", "{png}", "{file}"]),
                             ("y tegen x.pdf", ["pdftoppm", "-png", "-r", "96", "-singlefile", "{file}", "{stem}"])]:
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                self.save_as(window, path)
                self.wait_gone(SAVE_TITLE)
                wait_for(lambda: os.path.exists(path), 10, f"{path} was not written")
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o666 & ~mask)
                png = path
                if to_png:
                    stem = os.path.join(self.shots, os.path.splitext(name)[0])
                    png = stem + ".png"
                    subprocess.run([a.format(png=png, file=path, stem=stem) for a in to_png], check=True, timeout=60)
                image = graph_image.load(png)
                self.assertTrue(graph_image.falls_left_to_right(image), f"no curve in {png}")
        # Nothing else was left in the folder: no temporary files.
        self.assertEqual(sorted(os.listdir(folder)), sorted(["y tegen x.png", "grafiek é.svg", "y tegen x.pdf"]))

        # A name of another type gets the chosen type's extension: PNG, the proposed name's.
        self.save_as(window, os.path.join(folder, "plaatje.jpg"))
        self.wait_gone(SAVE_TITLE)
        jpg_png = os.path.join(folder, "plaatje.jpg.png")
        wait_for(lambda: os.path.exists(jpg_png), 10, f"{jpg_png} was not written")
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(jpg_png)))
        self.assertNotIn("plaatje.jpg", os.listdir(folder))
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_under_a_dark_theme_copied_and_saved_pictures_are_light_with_the_title_above_the_plot(self):
        folder = tempfile.mkdtemp(prefix="plorvik-document-", dir=self.shots)
        proc, window = self.launch(env={"GTK_THEME": "Adwaita:dark"})
        screen = self.graph_shot(window, "dark-screen")
        self.assertEqual(screen.getpixel((4, 4)), (45, 45, 45), "the screen does not follow the dark theme")
        on_screen = graph_image.frame_box(screen)
        self.assertIsNotNone(on_screen, "no plot frame on the screen")
        self.assertEqual(graph_image.title_ink(screen, on_screen), [], "a title on the screen")

        self.x.key(window, "ctrl+shift+c")
        wait_for(lambda: "image/png" in self.x.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                                   check=False).split(), 10, "no image on the clipboard")
        copied = os.path.join(folder, "copied.png")
        with open(copied, "wb") as f:
            f.write(subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"], env=self.x.env,
                                   capture_output=True, timeout=30, check=True).stdout)
        # The ring and the focus ring the keys bring up are the screen's alone: a copy
        # made with them showing is the same picture to the byte.
        self.x.key(window, "Home")
        ringed = os.path.join(folder, "ringed.png")
        wait_for(lambda: graph_image.load(self.x.screenshot(window, ringed)).crop((6, 6, screen.size[0] + 6, screen.size[1] + 6))
                 .tobytes() != screen.tobytes(), 10, "Home brought up no ring")
        self.x.key(window, "ctrl+shift+c")
        time.sleep(1)
        again = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"], env=self.x.env,
                               capture_output=True, timeout=30, check=True).stdout
        self.assertEqual(graph_image.load(io.BytesIO(again)).tobytes(), graph_image.load(copied).tobytes(),
                         "the ring or the focus ring is in the copied picture")
        pictures = {"copied": copied}
        for name in ("y tegen x.png", "y tegen x.svg", "y tegen x.pdf"):
            path = os.path.join(folder, name)
            self.save_as(window, path)
            self.wait_gone(SAVE_TITLE)
            wait_for(lambda: os.path.exists(path), 10, f"{path} was not written")
            pictures[name] = path
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)
        # One logical pixel is one pixel of each: rsvg-convert's user unit, a PDF point at 72 dpi.
        stem = os.path.join(folder, "pdf")
        subprocess.run(["rsvg-convert", "-d", "72", "-p", "72", "-o", os.path.join(folder, "svg.png"), pictures["y tegen x.svg"]],
                       check=True, timeout=60)
        subprocess.run(["pdftoppm", "-png", "-r", "72", "-singlefile", pictures["y tegen x.pdf"], stem],
                       check=True, timeout=60)
        rasters = {"copied": copied, "png": pictures["y tegen x.png"], "svg": os.path.join(folder, "svg.png"),
                   "pdf": stem + ".png"}
        frames = {}
        for kind, path in rasters.items():
            with self.subTest(picture=kind):
                frames[kind] = self.assert_document_picture(path, on_screen)
        # The bitmaps are the same picture, the documents its vector form.
        self.assertEqual(graph_image.load(copied).tobytes(), graph_image.load(rasters["png"]).tobytes())
        self.assertEqual(len(set(frames.values())), 1, f"the pictures differ in layout: {frames}")
        width, height = graph_image.load(copied).size
        # cairo's SVG holds the glyphs' outlines, not the text: its title was found as ink above.
        with open(pictures["y tegen x.svg"], encoding="utf-8") as f:
            head = f.read(2000)
        self.assertIn(f'viewBox="0 0 {width} {height}"', head)
        # Sized in the picture's pixels, so that a reader opens it at the window's size
        # (cairo's default, points, is a third larger at 96 pixels an inch).
        self.assertIn(f'width="{width}px" height="{height}px"', head)
        # pdftotext -bbox: the title's words and their boxes, in points from the page's top.
        bbox = subprocess.run(["pdftotext", "-bbox", pictures["y tegen x.pdf"], "-"], capture_output=True, text=True,
                              check=True, timeout=60).stdout
        words = re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>', bbox)
        texts = [w[4] for w in words]
        at = next((i for i in range(len(texts) - 2) if texts[i:i + 3] == ["y", "tegen", "x"]), None)
        self.assertIsNotNone(at, f"no \"y tegen x\" in the PDF: {texts}")
        for w in words[at:at + 3]:
            self.assertLess(float(w[3]), frames["pdf"][1], f"the PDF's {w[4]!r} is not above the plot frame")
            self.assertGreater(float(w[1]), 10, "the PDF's title is in the margin")

    def choose_type(self, chooser, index):
        """Opens the chooser's type list with a click and picks entry `index` (0 is PNG)
        with the keys: the list opens with no entry selected, so the first Down selects the
        first entry."""
        _, _, w, h = self.x.geometry(chooser)
        self.x.click(chooser, w - 70, h - 70)
        time.sleep(0.5)
        for key in ["Down"] * (index + 1) + ["Return"]:
            self.x.run(["xdotool", "key", key])
            time.sleep(0.2)

    def save_typed(self, window, path, type_index, type_first=False):
        """Ctrl+S, the name typed (None: the proposed name kept), a type chosen in the list
        (before the name is typed, with `type_first`), and Save clicked."""
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        if type_first:
            self.choose_type(chooser, type_index)
        if path is not None:
            self.x.run(["xdotool", "windowactivate", "--sync", str(chooser), "key", "--clearmodifiers", "ctrl+a"])
            self.x.run(["xdotool", "type", "--delay", "5", path])
            time.sleep(0.5)
        if not type_first:
            self.choose_type(chooser, type_index)
        _, _, w, h = self.x.geometry(chooser)
        self.x.click(chooser, w - 45, h - 20)
        # A name with a folder in it that holds files of that name makes GTK's name entry
        # pop up its list of them when the name changes, as it does when a pick renames it;
        # a click outside that list only closes it, as a person sees, who clicks Save again.
        try:
            wait_for(lambda: not self.x.windows(SAVE_TITLE) or self.x.windows(MESSAGE_TITLE), 3, "")
        except TimeoutError:
            self.x.click(chooser, w - 45, h - 20)
        return chooser

    def test_the_type_picked_in_the_list_renames_the_proposed_file(self):
        """The proposed name kept and SVG or PDF picked: the name's extension follows the
        pick, and the file written is of that type under that name."""
        folder = tempfile.mkdtemp(prefix="plorvik-picked-", dir=self.shots)
        # The dialog proposes its folder, the program's own.
        proc, window = self.launch(popen=lambda argv, env: self.x.start(argv, env=env, cwd=folder))
        for index, name, magic in [(1, "y tegen x.svg", b"<?xml"), (2, "y tegen x.pdf", b"%PDF-")]:
            with self.subTest(name=name):
                self.save_typed(window, None, index)
                self.wait_gone(SAVE_TITLE)
                path = os.path.join(folder, name)
                wait_for(lambda: os.path.exists(path), 10, f"{path} was not written: {os.listdir(folder)}")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(len(magic)), magic)
        # Picked twice, the last pick counts; a typed name keeps its stem.
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.run(["xdotool", "windowactivate", "--sync", str(chooser), "key", "--clearmodifiers", "ctrl+a"])
        self.x.run(["xdotool", "type", "--delay", "5", "plot.v2"])
        time.sleep(0.5)
        for index in (2, 1):
            self.choose_type(chooser, index)
        self.x.run(["xdotool", "key", "Return"])
        self.wait_gone(SAVE_TITLE)
        svg = os.path.join(folder, "plot.v2.svg")
        wait_for(lambda: os.path.exists(svg), 10, f"{svg} was not written: {os.listdir(folder)}")
        self.assertEqual(sorted(os.listdir(folder)), ["plot.v2.svg", "y tegen x.pdf", "y tegen x.svg"])
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_bare_name_gets_the_type_chosen_in_the_list(self):
        folder = tempfile.mkdtemp(prefix="plorvik-typed-", dir=self.shots)
        proc, window = self.launch()
        svg = os.path.join(folder, "graph.svg")
        self.save_typed(window, os.path.join(folder, "graph"), 1, type_first=True)
        self.wait_gone(SAVE_TITLE)
        wait_for(lambda: os.path.exists(svg), 10, f"{svg} was not written")
        with open(svg, "rb") as f:
            written = f.read()
        self.assertIn(b"<svg", written[:200])
        png = os.path.join(self.shots, "typed.png")
        subprocess.run(["rsvg-convert", "-o", png, svg], check=True, timeout=60)
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(png)))

        # A typed extension picks the type whatever the list says.
        pdf = os.path.join(folder, "graph.PDF")
        self.save_typed(window, pdf, 1, type_first=True)
        self.wait_gone(SAVE_TITLE)
        wait_for(lambda: os.path.exists(pdf), 10, f"{pdf} was not written")
        with open(pdf, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

        # "graph" and then SVG picked is "graph.svg", which is there: the dialog leaves the
        # question to us (it would not ask about "graph", with SVG picked first), and a no
        # leaves the file as it was and asks for a name again.
        self.save_typed(window, os.path.join(folder, "graph"), 1)
        message = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.key(message, "Escape")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.key(chooser, "Escape")
        self.wait_gone(SAVE_TITLE)
        with open(svg, "rb") as f:
            self.assertEqual(f.read(), written)

        # A name that the extension would make too long is refused and asked for again.
        self.save_as(window, os.path.join(folder, "x" * 252))
        message = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.key(message, "Escape")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.key(chooser, "Escape")
        self.wait_gone(SAVE_TITLE)
        self.assertEqual(sorted(os.listdir(folder)), ["graph.PDF", "graph.svg"])
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_the_menu_and_the_save_dialog_work_from_the_keyboard_alone(self):
        folder = tempfile.mkdtemp(prefix="plorvik-keys-", dir=self.shots)
        proc, window = self.launch()
        for opener in ["Menu", "shift+F10"]:
            with self.subTest(opener=opener):
                # Copy data is first, Save as... third.
                self.x.key(window, opener)
                time.sleep(0.5)
                for key in ["Down", "Down", "Return"]:
                    self.x.run(["xdotool", "key", key])
                    time.sleep(0.1)
                chooser = self.x.find_window(SAVE_TITLE, timeout=10)
                path = os.path.join(folder, opener + ".svg")
                time.sleep(0.5)
                self.type_into(chooser, path)
                self.wait_gone(SAVE_TITLE)
                wait_for(lambda: os.path.exists(path), 10, f"{path} was not written")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_failed_save_leaves_no_file_and_the_popup_goes_on(self):
        folder = tempfile.mkdtemp(prefix="plorvik-readonly-", dir=self.shots)
        cases = []
        if os.geteuid() == 0:
            # Root writes to any folder whatever its mode: a read-only file system, and a
            # full one, stand in for a folder the user cannot write to.
            readonly, full = os.path.join(folder, "readonly"), os.path.join(folder, "full")
            os.mkdir(readonly)
            os.mkdir(full)
            for where, options in ((readonly, "ro,size=64k"), (full, "size=8k")):
                mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", where],
                                         capture_output=True, text=True)
                if mounted.returncode != 0:
                    self.fail(f"cannot mount a tmpfs at {where} (run as root, the test needs to mount one): "
                              f"{mounted.stderr.strip()}")
                self.addCleanup(subprocess.run, ["umount", where])
            cases += [full, readonly]
        else:
            readonly = os.path.join(folder, "readonly")
            os.mkdir(readonly, 0o555)
            cases.append(readonly)
        proc, window = self.launch()
        for where in cases:
            with self.subTest(folder=where):
                self.save_as(window, os.path.join(where, "y tegen x.png"))
                message = self.x.find_window(MESSAGE_TITLE, timeout=10)
                self.x.key(message, "Escape")
                self.wait_gone(MESSAGE_TITLE)
                self.assertEqual(os.listdir(where), [])
        # A name longer than any file system takes: the dialog itself says so and stays.
        chooser = self.save_as(window, os.path.join(folder, "x" * 300 + ".png"))
        time.sleep(1)
        self.x.run(["xdotool", "key", "Escape"])
        time.sleep(0.5)
        self.x.key(chooser, "Escape")
        self.wait_gone(SAVE_TITLE)
        self.assertEqual(sorted(os.listdir(folder)), sorted(os.path.basename(c) for c in cases))
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)



class DragTest(SessionCase):
    """A drag and its Escape, on a display of their own: the held button and the key
    pressed over it leave the display's focus in a state the other tests' first key does
    not expect."""
    SHOTS = "plorvik-drag-"

    def launch(self, *args, **kwargs):
        return super().launch(*args, env={"GSETTINGS_BACKEND": "memory"}, **kwargs)

    command = InstrumentTest.command
    park_pointer = InstrumentTest.park_pointer
    graph_shot = InstrumentTest.graph_shot

    def test_escape_during_a_drag_cancels_it_and_a_second_escape_closes(self):
        for button in ("1", "3"):
            with self.subTest(button=button):
                proc, window = self.launch()
                self.x.key(window, "shift")
                first = self.graph_shot(window, f"before-drag-{button}")
                _, _, w, h = self.x.geometry(window)
                self.x.run(["xdotool", "mousemove", "--window", str(window), str(w // 2), str(h // 3)])
                self.x.run(["xdotool", "mousedown", button])
                for step in range(1, 9):
                    self.x.run(["xdotool", "mousemove_relative", "--", "10", "6"])
                    time.sleep(0.02)
                time.sleep(0.3)
                # Not XSession.key: its --clearmodifiers lets go of the mouse button too.
                self.x.run(["xdotool", "key", "Escape"])
                time.sleep(0.3)
                self.x.run(["xdotool", "mouseup", button])
                time.sleep(0.5)
                self.assertIsNone(proc.poll(), "Escape in the middle of a drag closed the pop-up")
                after = self.graph_shot(window, f"after-drag-{button}")
                # Inside the focus ring, which the first key may or may not have shown yet.
                inside = (4, 4, first.size[0] - 4, first.size[1] - 4)
                self.assertEqual(after.crop(inside).tobytes(), first.crop(inside).tobytes(),
                                 "the cancelled drag changed the view")
                self.dismiss(window, "Escape")
                self.assert_ended_cleanly(proc)
    def test_a_press_that_moves_less_than_the_drag_threshold_changes_nothing(self):
        # GTK's threshold is 8 pixels by default: a press, 3 pixels right and 3 down (a
        # wobble of the hand) and a release leave the picture as it was, with either button.
        # The right button's click opens the menu, which Escape closes.
        proc, window = self.launch()
        self.x.key(window, "shift")
        first = self.graph_shot(window, "before-wobble")
        inside = (4, 4, first.size[0] - 4, first.size[1] - 4)
        _, _, w, h = self.x.geometry(window)
        for button, move in (("1", ("3", "0")), ("1", ("0", "3")), ("3", ("3", "0")), ("3", ("0", "3"))):
            with self.subTest(button=button, move=move):
                self.x.run(["xdotool", "mousemove", "--window", str(window), str(w // 2), str(h // 3)])
                time.sleep(0.2)
                self.x.run(["xdotool", "mousedown", button])
                time.sleep(0.1)
                self.x.run(["xdotool", "mousemove_relative", "--", *move])
                time.sleep(0.2)
                self.x.run(["xdotool", "mouseup", button])
                time.sleep(0.5)
                if button == "3":
                    self.x.run(["xdotool", "key", "Escape"])
                    time.sleep(0.5)
                self.assertIsNone(proc.poll(), "the press closed the pop-up")
                after = self.graph_shot(window, f"after-wobble-{button}-{'-'.join(move)}")
                self.assertTrue(after.crop(inside).tobytes() == first.crop(inside).tobytes(),
                                "a press moved by 3 pixels changed the view")
        self.dismiss(window, "Escape")
        self.assert_ended_cleanly(proc)


if __name__ == "__main__":
    unittest.main()
