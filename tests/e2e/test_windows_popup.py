# SPDX-License-Identifier: MIT
"""plorvik.exe under wine on a virtual X display with a window manager, used as a person
uses it: the window found by its title, looked at, zoomed with the wheel, copied from with
Ctrl+C (wine hands its clipboard to X, where xclip reads it), and dismissed with the
keyboard, the OK button and the window manager's close; each time the exit status wine
hands back is read.

One fresh wine prefix serves the whole file, since wineboot takes a while. GDI+ under
wine draws without antialiasing, so the curve is found by its colour alone.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from wine_case import WINE, WineCase  # noqa: E402
from popup_case import TITLE  # noqa: E402
from sample_bits import bits, samples  # noqa: E402
from xsession import wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
COLORS_KEY = r"HKCU\Control Panel\Colors"
# Windows' choice of light or dark apps, which wine keeps as Windows does.
PERSONALIZE_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
# Sets that choice and tells every window, as Windows' Settings does (set_app_mode.cpp).
SET_APP_MODE = os.environ.get("SET_APP_MODE", "build/windows/tests/e2e/set_app_mode.exe")
# Below the graph at 96 DPI: the readout line and the button row.
GRAPH_BOTTOM_GAP = 61


class WindowsPopupTest(WineCase):
    ok_button = (48, 22)
    screen = "1600x1200x24"  # large enough for the window at 144 DPI with the frame around it

    def command(self, *args):
        return [WINE, PLORVIK, *args]

    def launch(self, *args, env=None, popen=None):
        return super().launch(*args, env=dict(self.wine_env, **(env or {})), popen=popen)

    def test_shows_the_parabola_with_labels_ok_and_icon(self):
        proc, window = self.launch()
        image = self.shot(window, "default")
        self.assertEqual(image.size, (640, 480), "client area is not 640x480 at 96 DPI")
        self.assertGreater(graph_image.dark_pixels(image), 500, "no axes or labels to be seen")
        # The OK button in the bottom right corner: its text and frame, on the white.
        w, h = image.size
        corner = image.crop((w - 100, h - 45, w, h))
        self.assertGreater(graph_image.dark_pixels(corner), 20, "no OK button in the corner")
        icon = self.x.property(window, "_NET_WM_ICON")
        for size in ("16 x 16", "32 x 32"):
            self.assertIn(f"Icon ({size})", icon)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_every_way_of_dismissing_ends_with_status_zero(self):
        for way in ("Escape", "Return", "OK button", "close button"):
            with self.subTest(way=way):
                proc, window = self.launch()
                self.shot(window, "dismiss")
                self.dismiss(window, way)
                self.assert_ended_cleanly(proc)

    def test_odd_arguments_change_nothing(self):
        for args in (["--display=:0"], ["/?"], ["-", "", "with space", "\u00fc\u20ac \u65e5\u672c"],
                     ['"quoted"', "back\\slash\\"]):
            with self.subTest(args=args):
                proc, window = self.launch(*args)
                self.shot(window, "arguments")
                self.x.key(window, "Return")
                self.assert_ended_cleanly(proc)

    def test_keys_step_the_ring_to_either_end(self):
        # The pointer off the window, so that only the keyboard chooses a sample.
        self.x.run(["xdotool", "mousemove", "0", "0"])
        proc, window = self.launch()
        plain = self.graph_part(self.shot(window, "no-sample"))
        curve = graph_image.curve_pixels(plain)
        ends = {"Home": min(curve), "End": max(curve)}  # leftmost and rightmost blue pixels
        for key, end in ends.items():
            with self.subTest(key=key):
                self.x.key(window, key)
                path = os.path.join(self.shots, f"key-{key}.png")
                # The ring is what the key adds to the picture; it may take a frame to move.
                wait_for(lambda: self.ring_near(plain, self.graph_part(graph_image.load(self.x.screenshot(window, path))), end),
                         10, f"{key} put no ring at the curve's end {end} ({path})")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

        # With nothing chosen, Up starts at the first sample and Down at the last, as Right
        # and Left do: the graph keeps the keyboard.
        for key, end in (("Up", ends["Home"]), ("Down", ends["End"])):
            with self.subTest(key=key):
                proc, window = self.launch()
                self.shot(window, f"before-{key}")
                self.x.key(window, key)
                path = os.path.join(self.shots, f"key-{key}.png")
                wait_for(lambda: self.ring_near(plain, self.graph_part(graph_image.load(self.x.screenshot(window, path))), end),
                         10, f"{key} put no ring at the curve's end {end} ({path})")
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)

    def graph_shot(self, window, name):
        """The graph alone, with the pointer off the window so that no sample is ringed."""
        self.x.run(["xdotool", "mousemove", "0", "0"])
        time.sleep(0.5)
        return self.graph_part(self.shot(window, name))

    @staticmethod
    def x_labels(graph):
        """The band under the plot where the x tick labels are."""
        w, h = graph.size
        return graph.crop((0, h - 55, w, h - 30)).tobytes()

    def test_the_wheel_zooms_about_the_pointer_and_a_double_click_brings_back_the_first_view(self):
        self.x.run(["xdotool", "mousemove", "0", "0"])
        proc, window = self.launch()
        first = self.graph_shot(window, "first")
        _, _, w, h = self.x.geometry(window)
        at_x = w // 2
        # Back to the first view: its labels, as first shown. (The sample clicked stays
        # ringed under wine once the pointer has left.)
        self.assert_wheel_zooms_about(window, first, (at_x, graph_image.curve_y(first, at_x)), at_x,
                                      lambda name: self.labels(self.graph_shot(window, name)) == self.labels(first),
                                      timeout=15)
        # Shift+arrows pan; Ctrl+0 goes back to the first view.
        self.x.key(window, "shift+Right")
        wait_for(lambda: self.labels(self.graph_shot(window, "panned")) != self.labels(first), 15,
                 "Shift+Right did not pan")
        self.x.key(window, "ctrl+0")
        wait_for(lambda: self.labels(self.graph_shot(window, "back")) == self.labels(first), 15,
                 "Ctrl+0 did not bring back the first view")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    @staticmethod
    def labels(graph):
        """The bands left of and under the plot where the tick labels are."""
        w, h = graph.size
        return graph.crop((0, h - 55, w, h - 30)).tobytes() + graph.crop((0, 0, 50, h - 55)).tobytes()

    def test_a_press_moved_less_than_the_systems_drag_width_is_a_click(self):
        """The drag thresholds are Windows' own, across and down (SM_CXDRAG, SM_CYDRAG; in
        the registry DragWidth and DragHeight), read at each press: 40 pixels across and 4
        down, a press moved 30 pixels across and let go is a click and leaves the view, one
        moved 50 pans it."""
        self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "DragWidth", "/t", "REG_SZ", "/d", "40", "/f"])
        self.addCleanup(self.wine, [WINE, "reg", "add", DESKTOP_KEY, "/v", "DragWidth", "/t", "REG_SZ", "/d", "4", "/f"])
        proc, window = self.launch()
        first = self.labels(self.graph_shot(window, "before-press"))
        _, _, w, h = self.x.geometry(window)
        for moved, pans in ((30, False), (50, True)):
            with self.subTest(moved=moved):
                self.x.run(["xdotool", "mousemove", "--window", str(window), str(w // 2), str(h // 3), "mousedown", "1"])
                for _ in range(moved // 5):
                    self.x.run(["xdotool", "mousemove_relative", "--", "5", "0"])
                self.x.run(["xdotool", "mouseup", "1"])
                if pans:
                    wait_for(lambda: self.labels(self.graph_shot(window, "dragged")) != first, 15,
                             f"a press moved {moved} px did not pan")
                else:
                    time.sleep(1)
                    self.assertEqual(self.labels(self.graph_shot(window, "clicked")), first,
                                     f"a press moved {moved} px, less than the drag width, panned")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def plot_shot(self, window, name):
        """The graph alone, inside the focus rectangle round its edge."""
        g = self.graph_shot(window, name)
        return g.crop((4, 4, g.size[0] - 4, g.size[1] - 4))

    def changed_shot(self, window, name, than, what):
        return wait_for(lambda: (lambda g: g.tobytes() != than and g)(self.plot_shot(window, name)), 15,
                        f"{what} changed nothing")

    def test_alt_arrows_and_the_menu_walk_back_and_forth_through_the_views(self):
        proc, window = self.launch()
        pictures = [self.plot_shot(window, "history-0").tobytes()]
        for key in ("ctrl+equal", "shift+Right"):
            self.x.key(window, key)
            pictures.append(self.changed_shot(window, f"history-{len(pictures)}", pictures[-1], key).tobytes())
        # Alt+arrows come as WM_SYSKEYDOWN: were Alt's release to open the window menu, the
        # keys after it would go to that menu and the pictures would stay.
        walk = (("alt+Left", 1), ("alt+Left", 0), ("alt+Left", 0), ("alt+Right", 1), ("menu f", 2),
                ("alt+Right", 2), ("alt+Left", 1))
        for step, (keys, want) in enumerate(walk):
            with self.subTest(step=step, keys=keys):
                if keys == "menu f":
                    self.x.key(window, "Menu")
                    time.sleep(1)
                    self.x.run(["xdotool", "key", "f"])
                else:
                    self.x.key(window, keys)
                wait_for(lambda: self.plot_shot(window, f"history-walk-{step}").tobytes() == pictures[want], 15,
                         f"{keys} did not bring back picture {want}")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_g_turns_the_grid_off_and_on_and_the_tick_marks_stay(self):
        proc, window = self.launch()
        on = self.plot_shot(window, "grid-on")
        frame = graph_image.frame_box(on)
        columns = graph_image.grid_columns(on, frame)
        self.assertGreaterEqual(len(columns), 4, f"no grid lines to be seen inside {frame}")
        self.assertEqual(graph_image.tick_marks(on, frame, columns), columns, "a grid line without its tick mark")
        self.x.key(window, "g")
        off = self.changed_shot(window, "grid-off", on.tobytes(), "G")
        self.assertEqual(graph_image.grid_columns(off, frame), [], "grid lines still drawn")
        self.assertEqual(graph_image.frame_box(off), frame)
        self.assertEqual(graph_image.tick_marks(off, frame, columns), columns, "tick marks gone with the grid")
        # The menu's Show grid, by its access key, brings it back as it was.
        self.x.key(window, "Menu")
        time.sleep(1)
        self.x.run(["xdotool", "key", "g"])
        wait_for(lambda: self.plot_shot(window, "grid-again").tobytes() == on.tobytes(), 15,
                 "Show grid did not bring the grid back as it was")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_keys_the_graph_does_not_use_reach_the_dialog(self):
        proc, window = self.launch()
        self.shot(window, "keys")
        # Space is not the graph's: while the graph has the focus it does nothing. Tab
        # takes the focus on to OK, which space presses.
        self.x.key(window, "space")
        time.sleep(1)
        self.assertIsNone(proc.poll(), "space dismissed the pop-up from the graph")
        self.x.key(window, "Tab")
        self.x.key(window, "space")
        self.assert_ended_cleanly(proc)

    def test_copy_image_puts_only_an_image_on_the_clipboard(self):
        proc, window = self.launch()
        self.shot(window, "before-copy-image")
        self.x.key(window, "ctrl+shift+c")
        targets = wait_for(lambda: self.clipboard("TARGETS").decode().split(), 15, "nothing on the clipboard")
        self.assertIn("image/bmp", targets)
        text = [t for t in targets if t in ("UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT") or t.startswith("text/plain")]
        self.assertEqual(text, [], f"text offered with the image: {targets}")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def clipboard(self, target=None):
        argv = ["xclip", "-o", "-selection", "clipboard"] + (["-t", target] if target else [])
        return subprocess.run(argv, env=self.x.env, capture_output=True, timeout=30).stdout

    def test_ctrl_c_copies_every_sample_exactly_with_the_picture(self):
        proc, window = self.launch()
        self.shot(window, "before-copy")
        self.x.key(window, "ctrl+c")
        text = wait_for(lambda: self.clipboard().decode(), 15, "nothing on the clipboard")
        lines = text.splitlines()
        self.assertEqual(len(lines), 101)
        self.assertEqual(lines[:2], ["x\ty", "0\t-0"])
        xs, ys = samples()
        for i, line in enumerate(lines[1:]):
            x, y = line.split("\t")
            self.assertEqual(bits(float(x)), bits(xs[i]), line)
            self.assertEqual(bits(float(y)), bits(ys[i]), line)
        # The same copy offers the picture, which wine hands to X as a bitmap file.
        targets = self.clipboard("TARGETS").decode().split()
        self.assertIn("image/bmp", targets)
        path = os.path.join(self.shots, "copied.bmp")
        with open(path, "wb") as f:
            f.write(self.clipboard("image/bmp"))
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(path)))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_the_menu_opens_by_right_click_and_from_the_keyboard_alone(self):
        for key in ("right-click", "shift+F10", "Menu"):
            with self.subTest(key=key):
                subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.x.env, timeout=30)
                proc, window = self.launch()
                self.shot(window, f"before-{key}")
                if key == "right-click":
                    _, _, w, h = self.x.geometry(window)
                    self.x.run(["xdotool", "mousemove", "--window", str(window), str(w // 2), str(h // 2)])
                    self.x.run(["xdotool", "click", "3"])
                else:
                    self.x.key(window, key)
                time.sleep(1)
                # The first entry, Copy data.
                self.x.run(["xdotool", "key", "Down", "Return"])
                lines = wait_for(lambda: self.clipboard().decode().splitlines(), 15, f"{key}: nothing copied")
                self.assertEqual(len(lines), 101)
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)

    def test_a_typed_view_is_shown_exactly_and_copy_view_ranges_reads_it_back(self):
        proc, window = self.launch()
        first = self.graph_shot(window, "before-set-view")
        self.set_view(window, ["1e-1", " 0.35000000000000003 ", "-1.2250000000000003", "-0"])
        wait_for(lambda: not self.x.windows("Set view"), 30, "the Set view dialog stayed")
        wait_for(lambda: self.labels(self.graph_shot(window, "set-view")) != self.labels(first), 15,
                 "the tick labels did not change")
        typed = "x\t0.1\t0.35000000000000003\ny\t-1.2250000000000003\t-0\n"
        self.assertEqual(self.copied_view_ranges(window), typed)
        # The dialog opens with the view as it is, to the last digit: OK leaves it so.
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=self.dialog_timeout)
        time.sleep(1)
        self.x.key(dialog, "Return")
        wait_for(lambda: not self.x.windows("Set view"), 30, "the Set view dialog stayed")
        self.assertEqual(self.copied_view_ranges(window), typed)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_refused_view_is_told_in_the_dialog_which_stays_for_the_correction(self):
        proc, window = self.launch()
        self.shot(window, "before-refused")
        whole = self.copied_view_ranges(window).splitlines()
        self.assertEqual([line.split("\t")[0] for line in whole], ["x", "y"], whole)
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=self.dialog_timeout)
        time.sleep(1)
        path = os.path.join(self.shots, "set-view.png")
        plain = graph_image.dark_pixels(graph_image.load(self.x.screenshot(dialog, path)))
        # x from 2, past where x ends: the dialog says why under the fields, and stays.
        self.fill_fields(dialog, ["2"])
        refused = os.path.join(self.shots, "refused.png")
        wait_for(lambda: graph_image.dark_pixels(graph_image.load(self.x.screenshot(dialog, refused))) > plain + 300, 15,
                 f"the dialog says nothing, {refused}")
        self.assertEqual(self.x.windows("Set view"), [dialog], "the dialog closed on a refused view")
        # The keyboard is back in the field at fault, its text selected: typed over, it is taken.
        self.fill_fields(dialog, ["0.5"])
        wait_for(lambda: not self.x.windows("Set view"), 30, "the Set view dialog stayed")
        x_hi = whole[0].split("\t")[2]
        self.assertEqual(self.copied_view_ranges(window), f"x\t0.5\t{x_hi}\n{whole[1]}\n")
        # Escape closes the dialog alone, and leaves the view as it was.
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=self.dialog_timeout)
        time.sleep(1)
        self.x.run(["xdotool", "type", "--delay", "20", "0.7"])
        self.x.key(dialog, "Escape")
        wait_for(lambda: not self.x.windows("Set view"), 30, "the Set view dialog stayed")
        time.sleep(1)
        self.assertIsNone(proc.poll(), "Escape in the dialog ended the pop-up")
        self.assertEqual(self.copied_view_ranges(window), f"x\t0.5\t{x_hi}\n{whole[1]}\n")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def message_box(self, popup, name):
        """The message box over the pop-up, which bears the pop-up's title, once it shows
        some text; with its picture."""
        box = wait_for(lambda: [w for w in self.x.windows(TITLE) if w != popup], 30, "no message box")[0]
        path = os.path.join(self.shots, name + ".png")
        wait_for(lambda: graph_image.dark_pixels(graph_image.load(self.x.screenshot(box, path))) > 50, 15,
                 f"no text in the message box, {path}")
        return box

    def wait_gone(self, window):
        wait_for(lambda: window not in self.x.windows(TITLE) + self.x.windows("Save the graph"), 30,
                 f"window {window} is still up")

    def test_ctrl_s_saves_png_and_svg_through_the_dialog(self):
        folder = tempfile.mkdtemp(prefix="plorvik-wine-save-")
        self.addCleanup(shutil.rmtree, folder, True)
        proc, window = self.launch()
        self.shot(window, "before-save")
        # With PNG chosen in the list, the proposed name's type: wine's dialog appends ".png"
        # to each of these names, and only a bare or unknown extension keeps it.
        for typed, name in (("graph", "graph.png"), ("graph.svg", "graph.svg"), ("graph.v2", "graph.v2.png"),
                            ("Plot.PNG", "Plot.PNG")):
            with self.subTest(typed=typed):
                saved = os.path.join(folder, name)
                self.save_through_dialog(window, os.path.join(folder, typed))
                wait_for(lambda: os.path.exists(saved), 20, f"no {saved}: {os.listdir(folder)}")
        self.assertEqual(sorted(os.listdir(folder)), ["Plot.PNG", "graph.png", "graph.svg", "graph.v2.png"],
                         "a temporary file was left, or a name was changed")
        with open(os.path.join(folder, "Plot.PNG"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(os.path.join(folder, "graph.png"))))
        rendered = os.path.join(self.shots, "saved-svg.png")
        subprocess.run(["rsvg-convert", "-o", rendered, os.path.join(folder, "graph.svg")], check=True, timeout=30)
        self.assertTrue(graph_image.falls_left_to_right(graph_image.load(rendered)))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_the_type_picked_in_the_list_renames_the_proposed_file(self):
        """The proposed name kept and SVG picked in the type list, with the keys: the name
        becomes "y tegen x.svg" and the file written is an SVG."""
        folder = tempfile.mkdtemp(prefix="plorvik-wine-picked-")
        self.addCleanup(shutil.rmtree, folder, True)
        proc, window = self.launch()
        self.shot(window, "before-picked-save")
        self.x.key(window, "ctrl+s")
        dialog = self.x.find_window("Save the graph", timeout=30)
        time.sleep(1)
        # To the folder first, typed into the name field; wine leaves the folder there, and
        # the proposed name is typed back as it was.
        for typed, then in (("Z:" + folder.replace("/", "\\") + "\\", ["Return"]), ("y tegen x.png", [])):
            self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "--clearmodifiers", "Home", "shift+End"])
            self.x.run(["xdotool", "type", "--delay", "20", typed])
            for key in then:
                self.x.run(["xdotool", "key", key])
            time.sleep(1)
        # From the name field to the type list, its next entry, and Save clicked.
        self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Tab"])
        time.sleep(0.3)
        self.x.run(["xdotool", "key", "Down"])
        time.sleep(0.5)
        self.x.screenshot(dialog, os.path.join(self.shots, "picked-svg.png"))
        _, _, w, h = self.x.geometry(dialog)
        self.x.click(dialog, w - 102, h - 15)
        saved = os.path.join(folder, "y tegen x.svg")
        wait_for(lambda: os.path.exists(saved), 20, f"no {saved}: {os.listdir(folder)}")
        self.wait_gone(dialog)
        self.assertEqual(os.listdir(folder), ["y tegen x.svg"])
        with open(saved, "rb") as f:
            self.assertIn(b"<svg", f.read(200))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_refused_or_failed_save_is_told_leaves_nothing_and_the_popup_goes_on(self):
        folder = tempfile.mkdtemp(prefix="plorvik-wine-refuse-")
        self.addCleanup(shutil.rmtree, folder, True)
        plain = os.path.join(folder, "plain")
        os.mkdir(plain)
        cases = [("PDF, not written here", os.path.join(plain, "graph.pdf"), "Return")]
        if os.geteuid() == 0:
            # Root writes to any folder whatever its mode: a read-only file system stands in
            # for a folder the user cannot write to.
            readonly = os.path.join(folder, "readonly")
            os.mkdir(readonly)
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", readonly]).returncode == 0:
                # Added after the rmtree, so run before it.
                self.addCleanup(subprocess.run, ["umount", readonly])
                cases += [("read-only folder", os.path.join(readonly, name), key)
                          for name, key in (("graph.png", "Return"), ("graph.svg", "Escape"))]
        proc, window = self.launch()
        self.shot(window, "before-refused-save")
        for case, path, key in cases:
            with self.subTest(case=case, name=os.path.basename(path)):
                self.save_through_dialog(window, path)
                box = self.message_box(window, f"message-{case}-{os.path.basename(path)}")
                self.x.key(box, key)
                self.wait_gone(box)
                if case == "PDF, not written here":
                    # The dialog opens again with the name, for another try: cancelled here.
                    dialog = self.x.find_window("Save the graph", timeout=30)
                    time.sleep(1)
                    self.x.key(dialog, "Escape")
                    self.wait_gone(dialog)
                self.assertEqual(os.listdir(os.path.dirname(path)), [], "a file was left")
        self.shot(window, "after-refused-save")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    @staticmethod
    def graph_part(image):
        """The picture above the readout line and OK, whose frame is blue-ish too."""
        w, h = image.size
        return image.crop((0, 0, w, h - GRAPH_BOTTOM_GAP))

    @staticmethod
    def ring_near(before, after, point):
        """True when the blue that `after` adds to `before` is centred within a few pixels
        of `point`, as the ring around the marker there is."""
        old = set(graph_image.curve_pixels(before))
        added = [p for p in graph_image.curve_pixels(after) if p not in old]
        if len(added) < 10:
            return False
        cx = sum(p[0] for p in added) / len(added)
        cy = sum(p[1] for p in added) / len(added)
        return abs(cx - point[0]) + abs(cy - point[1]) < 20

    def press_moved(self, window, at, move, button="1"):
        """A press `move` (dx, dy) short of `at`, the move and the release there: the pointer
        ends where it rests for the picture it is compared with."""
        x, y = at
        self.x.run(["xdotool", "mousemove", "--window", str(window), str(x - move[0]), str(y - move[1])])
        time.sleep(0.3)
        self.x.run(["xdotool", "mousedown", button])
        time.sleep(0.1)
        self.x.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)])
        time.sleep(0.3)
        self.x.run(["xdotool", "mouseup", button])
        time.sleep(0.5)

    def resting_shot(self, window, at, name):
        """The graph with the pointer at rest on `at`, inside the focus ring: the sample
        nearest it ringed, as in every picture it is compared with."""
        self.x.run(["xdotool", "mousemove", "--window", str(window), str(at[0]), str(at[1])])
        time.sleep(0.7)
        graph = self.graph_part(self.shot(window, name))
        return graph.crop((4, 4, graph.size[0] - 4, graph.size[1] - 4)).tobytes()

    def test_a_press_moved_less_than_the_drag_threshold_changes_nothing(self):
        # Windows' threshold is SM_CXDRAG across and SM_CYDRAG down, 4 pixels each in a new
        # prefix: a press moved by 3 and its release are a click, with either button (the
        # right one's opens the menu, which Escape closes).
        proc, window = self.launch()
        _, _, w, h = self.x.geometry(window)
        at = (w // 2, h // 3)
        first = self.resting_shot(window, at, "before-wobble")
        for button, move in (("1", (3, 0)), ("1", (0, 3)), ("3", (3, 0)), ("3", (0, 3))):
            with self.subTest(button=button, move=move):
                self.press_moved(window, at, move, button)
                if button == "3":
                    self.x.run(["xdotool", "key", "Escape"])
                    time.sleep(0.5)
                self.assertIsNone(proc.poll(), "the press closed the pop-up")
                self.assertTrue(self.resting_shot(window, at, f"after-wobble-{button}-{move[0]}-{move[1]}") == first,
                                "a press moved by 3 pixels changed the view")
        # Escape while the button is held cancels the drag and leaves the pop-up up.
        self.x.run(["xdotool", "mousemove", "--window", str(window), str(at[0]), str(at[1])])
        self.x.run(["xdotool", "mousedown", "1"])
        for _ in range(8):
            self.x.run(["xdotool", "mousemove_relative", "--", "10", "6"])
            time.sleep(0.02)
        time.sleep(0.3)
        self.x.run(["xdotool", "key", "Escape"])
        time.sleep(0.3)
        self.x.run(["xdotool", "mouseup", "1"])
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "Escape in the middle of a drag closed the pop-up")
        self.assertTrue(self.resting_shot(window, at, "after-cancelled-drag") == first, "the cancelled drag changed the view")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_the_drag_threshold_is_the_systems_across_and_down(self):
        # DragHeight 16 and DragWidth 4: a press moved 10 down is a click, 10 across a pan.
        self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "DragHeight", "/t", "REG_SZ", "/d", "16", "/f"])
        try:
            proc, window = self.launch()
            _, _, w, h = self.x.geometry(window)
            at = (w // 2, h // 3)
            first = self.resting_shot(window, at, "before-tall-threshold")
            self.press_moved(window, at, (0, 10))
            self.assertTrue(self.resting_shot(window, at, "down-10") == first, "a press moved 10 down of 16 panned")
            self.press_moved(window, at, (10, 0))
            self.assertFalse(self.resting_shot(window, at, "across-10") == first, "a press moved 10 across of 4 did not pan")
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            self.wine([WINE, "reg", "delete", DESKTOP_KEY, "/v", "DragHeight", "/f"])

    def test_with_no_point_in_view_the_plot_says_how_to_get_back(self):
        # Panned 1.2 widths right of the data: a line of text in the middle of the plot
        # (the overlay's, in the labels' face); 0.3 back, the last samples are in view and
        # the middle is blank again.
        self.x.run(["xdotool", "mousemove", "0", "0"])
        proc, window = self.launch()
        self.shot(window, "before-away")
        path = os.path.join(self.shots, "away.png")

        def middle():
            graph = self.graph_part(graph_image.load(self.x.screenshot(window, path)))
            w, h = graph.size
            return graph_image.dark_pixels(graph.crop((w // 4, h // 2 - 40, 3 * w // 4, h // 2 + 10)))
        for _ in range(12):
            self.x.key(window, "shift+Right")
        wait_for(lambda: middle() > 100, 15, f"no hint in the middle of the plot ({path})")
        for _ in range(3):
            self.x.key(window, "shift+Left")
        wait_for(lambda: middle() == 0, 15, f"the hint stayed with points in view ({path})")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_follows_a_resize(self):
        proc, window = self.launch()
        self.shot(window, "before-resize")
        self.x.run(["xdotool", "windowsize", "--sync", str(window), "1000", "700"])
        wait_for(lambda: self.x.geometry(window)[2:] == (1000, 700), 10, "the window did not take its new size")
        wait_for(lambda: max(p[0] for p in graph_image.curve_pixels(self.shot(window, "resized"))) > 900, 10,
                 "the curve did not follow the window to its new width")
        self.x.close(window)
        self.assert_ended_cleanly(proc)

    def test_is_sized_for_the_screen_dpi(self):
        self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"])
        try:
            proc, window = self.launch()
            image = self.shot(window, "dpi-144")
            self.assertEqual(image.size, (960, 720), "client area is not 640x480 scaled by 144/96")
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f"])

    def test_a_png_saved_at_twice_the_dpi_has_twice_the_pixels(self):
        folder = tempfile.mkdtemp(prefix="plorvik-wine-dpi-")
        self.addCleanup(shutil.rmtree, folder, True)
        sizes = {}
        try:
            for dpi in ("96", "192"):
                self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", dpi, "/f"])
                proc, window = self.launch()
                self.shot(window, "dpi-" + dpi)
                saved = os.path.join(folder, dpi + ".png")
                self.save_through_dialog(window, saved)
                wait_for(lambda: os.path.exists(saved), 20, f"no {saved}")
                time.sleep(0.5)
                sizes[dpi] = graph_image.load(saved).size
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)
        finally:
            self.wine([WINE, "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f"])
        # The graph's height at 192 DPI is rounded on its own, after the readout and button
        # rows are taken off the window's: within a pixel of twice.
        self.assertEqual(sizes["192"][0], 2 * sizes["96"][0])
        self.assertLessEqual(abs(sizes["192"][1] - 2 * sizes["96"][1]), 1, sizes)

    def test_takes_its_colours_from_the_system_colours(self):
        # COLOR_WINDOW and COLOR_WINDOWTEXT, as wine reads them from the prefix's registry
        # when a program starts. A dark window with dark text is no pair to read: the graph
        # keeps its own light colours then.
        cases = (("32 32 32", "255 255 255", (32, 32, 32)),
                 ("32 32 32", "0 0 0", (255, 255, 255)))
        try:
            for window_colour, text_colour, background in cases:
                with self.subTest(window=window_colour, text=text_colour):
                    self.set_colours(window_colour, text_colour)
                    proc, window = self.launch()
                    image = self.shot(window, f"colours-{window_colour}-{text_colour}")
                    graph = self.graph_part(image)
                    self.assertEqual(graph.getpixel((10, 10)), background)
                    curve = graph_image.curve_pixels(graph)
                    self.assertGreaterEqual(max(graph_image.contrast(graph.getpixel(p), background) for p in curve), 3)
                    if background != (255, 255, 255):
                        self.assertLess(graph_image.share_brighter(image), 0.2, "a light box on a dark desktop")
                    self.x.key(window, "Escape")
                    self.assert_ended_cleanly(proc)
        finally:
            self.set_colours("255 255 255", "0 0 0")

    def assert_look(self, image, dark):
        """The graph and the window around it on one background, dark or light as asked,
        with its tick labels and its curve readable on it."""
        graph = self.graph_part(image)
        background = graph.getpixel((10, 10))
        if dark:
            self.assertLess(graph_image.luminance(background), 0.05, f"background {background} is not dark")
        else:
            self.assertEqual(background, (255, 255, 255))
        w, h = image.size
        # The readout line's row and the margin beside OK: the window around the graph.
        for at in ((w // 2, h - 5), (5, h - 30)):
            self.assertEqual(image.getpixel(at), background, f"the window at {at} is not the graph's colour")
        # The y tick labels, left of the plot: text at WCAG's 4.5:1 at least.
        labels = graph.crop((0, 0, 50, graph.size[1]))
        legible = sum(1 for p in labels.getdata() if graph_image.contrast(p, background) >= 4.5)
        self.assertGreater(legible, 30, "no readable tick labels")
        curve = graph_image.curve_pixels(graph)
        self.assertGreaterEqual(max(graph_image.contrast(graph.getpixel(p), background) for p in curve), 3)

    def test_follows_the_apps_dark_mode_at_start_and_while_up(self):
        mode = [WINE, "reg", "add", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/f", "/d"]
        self.x.run(["xdotool", "mousemove", "0", "0"])
        try:
            self.wine(mode + ["0"])
            proc, window = self.launch()
            self.assert_look(self.shot(window, "dark"), dark=True)
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)

            # Switched while the pop-up is up: the picture and the window follow each way.
            self.wine([WINE, "reg", "delete", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/f"])
            proc, window = self.launch()
            self.assert_look(self.shot(window, "light"), dark=False)
            for dark in (True, False):
                self.wine([WINE, SET_APP_MODE, "dark" if dark else "light"])
                name = "switched-" + ("dark" if dark else "light")
                wait_for(lambda: (graph_image.luminance(self.shot(window, name).getpixel((10, 10))) < 0.05) == dark,
                         15, f"the pop-up did not turn {'dark' if dark else 'light'}")
                self.assert_look(self.shot(window, name), dark=dark)
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            subprocess.run([WINE, "reg", "delete", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/f"],
                           env=dict(self.x.env, **self.wine_env), capture_output=True, timeout=120)

    def test_with_dark_apps_copied_and_saved_pictures_are_light_with_the_title_above_the_plot(self):
        folder = tempfile.mkdtemp(prefix="plorvik-wine-document-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.x.run(["xdotool", "mousemove", "0", "0"])
        try:
            self.wine([WINE, "reg", "add", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/f", "/d", "0"])
            proc, window = self.launch()
            screen = self.graph_part(self.shot(window, "document-dark"))
            # Within the focus ring, which the screen shows until the mouse is used.
            screen = screen.crop((4, 4, screen.size[0] - 4, screen.size[1] - 4))
            self.assertLess(graph_image.luminance(screen.getpixel((10, 10))), 0.05, "the screen is not dark")
            on_screen = graph_image.frame_box(screen)
            self.assertIsNotNone(on_screen, "no plot frame on the screen")
            self.assertEqual(graph_image.title_ink(screen, on_screen), [], "a title on the screen")
            self.x.key(window, "ctrl+shift+c")
            wait_for(lambda: "image/bmp" in self.clipboard("TARGETS").decode().split(), 15, "no image on the clipboard")
            copied = os.path.join(folder, "copied.bmp")
            with open(copied, "wb") as f:
                f.write(self.clipboard("image/bmp"))
            for name in ("graph.png", "graph.svg"):
                saved = os.path.join(folder, name)
                self.save_through_dialog(window, saved)
                wait_for(lambda: os.path.exists(saved), 20, f"no {saved}: {os.listdir(folder)}")
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            subprocess.run([WINE, "reg", "delete", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/f"],
                           env=dict(self.x.env, **self.wine_env), capture_output=True, timeout=120)
        rendered = os.path.join(folder, "svg.png")
        subprocess.run(["rsvg-convert", "-o", rendered, os.path.join(folder, "graph.svg")], check=True, timeout=30)
        frames = {}
        for kind, path in (("copied", copied), ("png", os.path.join(folder, "graph.png")), ("svg", rendered)):
            with self.subTest(picture=kind):
                # The SVG's reader sets the text in a face of its own (the host has no Segoe UI
                # or Tahoma), a little wider or narrower, from the same left edge.
                frames[kind] = self.assert_document_picture(path, on_screen, centred=kind != "svg")
        self.assertEqual(graph_image.load(copied).tobytes(), graph_image.load(os.path.join(folder, "graph.png")).tobytes())
        # GDI+ and rsvg-convert put a line on the pixel either side of the same edge.
        self.assertEqual(frames["copied"], frames["png"])
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(frames["svg"], frames["png"])), frames)
        # The SVG writes the title as text, in the bold title face, its baseline above the frame.
        with open(os.path.join(folder, "graph.svg"), encoding="utf-8") as f:
            svg = f.read()
        title = re.search(r'<g [^>]*font-weight="bold"[^>]*>\n<text x="([0-9.]+)" y="([0-9.]+)"[^>]*>y tegen x</text>', svg)
        self.assertIsNotNone(title, "no bold title in the SVG")
        self.assertLess(float(title.group(2)), frames["svg"][1], "the SVG's title is not above the plot")
        self.assertIn('fill="#ffffff"', svg[:1000], "the SVG's background is not white")

    def set_colours(self, window, text):
        for name, value in (("Window", window), ("WindowText", text)):
            self.wine([WINE, "reg", "add", COLORS_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f"])
        self.wine(["wineserver", "-w"], timeout=120)

    def test_without_a_display_says_so_on_stderr_and_ends_with_one(self):
        # wine then has no window to give: the one failure a real run can meet, and the
        # one way to see that a GUI program's report reaches the stderr it was started with.
        env = {k: v for k, v in self.x.env.items() if k != "DISPLAY"}
        run = subprocess.run([WINE, PLORVIK], env=dict(env, **self.wine_env), capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.splitlines(), ["plorvik: cannot create the graph window"])
        self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
