# SPDX-License-Identifier: MIT
"""plorvik on a virtual X display with a window manager, used as a person uses it."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from popup_case import TITLE, SessionCase  # noqa: E402
from xsession import finish, stop, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")


class PopupTest(SessionCase):
    SCREEN = "1600x1200x24"  # large enough for the window at scale 2 with the frame around it

    def command(self, *args):
        return [PLORVIK, *args]

    def test_shows_the_parabola_in_a_dialog_named_plorvik(self):
        proc, window = self.launch()
        image = self.shot(window, "default")
        self.assertEqual(image.size, (640, 480))
        self.assertGreater(graph_image.dark_pixels(image), 500, "no axes or labels to be seen")
        self.assertEqual(self.x.property(window, "WM_CLASS"), 'WM_CLASS(STRING) = "plorvik", "plorvik"')
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.x.property(window, "_NET_WM_WINDOW_TYPE"))
        self.assertIn("_NET_WM_STATE_MODAL", self.x.property(window, "_NET_WM_STATE"))
        icon = self.x.property(window, "_NET_WM_ICON")
        for size in ("16 x 16", "32 x 32", "48 x 48"):
            self.assertIn(f"Icon ({size})", icon)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_every_way_of_dismissing_ends_with_status_zero(self):
        for way in ("Escape", "Return", "KP_Enter", "OK button", "close button"):
            with self.subTest(way=way):
                proc, window = self.launch()
                self.shot(window, "dismiss")
                self.dismiss(window, way)
                self.assert_ended_cleanly(proc)

    def test_arguments_change_nothing(self):
        proc, window = self.launch()
        plain = list(self.shot(window, "no-arguments").getdata())
        self.x.key(window, "Return")
        self.assert_ended_cleanly(proc)
        for args in (["--display=:12345"], ["--class=other", "--name=other"], ["--g-fatal-warnings"],
                     ["--help-all"], ["--gtk-module=nothing", "--sync"], ["-", "", "with space", "\u00fc\u20ac"]):
            with self.subTest(args=args):
                proc, window = self.launch(*args)
                image = self.shot(window, "arguments")
                self.assertEqual(self.x.property(window, "WM_CLASS"), 'WM_CLASS(STRING) = "plorvik", "plorvik"')
                self.assertEqual(list(image.getdata()), plain, "the arguments changed the picture")
                self.x.key(window, "Return")
                self.assert_ended_cleanly(proc)

    def test_repaints_at_a_new_size_and_at_scale_two(self):
        proc, window = self.launch()
        self.shot(window, "before-resize")
        self.x.run(["xdotool", "windowsize", "--sync", str(window), "1000", "700"])
        wait_for(lambda: self.x.geometry(window)[2:] == (1000, 700), 10, "the window did not take its new size")
        # The window takes its new size before its new frame lands.
        wait_for(lambda: max(p[0] for p in graph_image.curve_pixels(self.shot(window, "resized"))) > 800, 10,
                 "the curve did not follow the window to its new width")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

        proc, window = self.launch(env={"GDK_SCALE": "2"})
        image = self.shot(window, "scale-2")
        self.assertEqual(image.size, (1280, 960))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    # The view colours of GTK's own themes, and the grid that plorvik draws in each: a mix
    # of text and background, or in a high-contrast theme the theme's border colour.
    THEMES = {
        "Adwaita": {"background": (255, 255, 255), "grid": (224, 224, 224)},
        "Adwaita:dark": {"background": (45, 45, 45), "grid": (70, 70, 70)},
        "HighContrast": {"background": (255, 255, 255), "grid": (135, 123, 110)},
    }

    def test_follows_the_desktops_theme_and_its_focus_ring_stands_out(self):
        for theme, look in self.THEMES.items():
            with self.subTest(theme=theme):
                proc, window = self.launch(env={"GTK_THEME": theme})
                image = self.shot(window, f"theme-{theme}")
                background = image.getpixel((10, 10))
                self.assertEqual(background, look["background"])
                self.assertGreater(graph_image.count_near(image, look["grid"]), 1000, "no grid in the theme's colour")
                if theme == "HighContrast":
                    self.assertLess(graph_image.count_near(image, self.THEMES["Adwaita"]["grid"]), 100,
                                    "the light grey grid of light themes under HighContrast")
                curve = graph_image.curve_pixels(image)
                strongest = max(graph_image.contrast(image.getpixel(p), background) for p in curve)
                self.assertGreaterEqual(strongest, 3, "the curve does not stand out")
                if theme == "Adwaita:dark":
                    self.assertLess(graph_image.share_brighter(image), 0.2, "a light box in a dark theme")

                # A key brings up the focus ring, dashed, one pixel in from the graph's
                # edges, near the top of the window.
                self.x.key(window, "Home")
                path = os.path.join(self.shots, f"focus-{theme}.png")

                def ring():
                    shot = graph_image.load(self.x.screenshot(window, path))
                    rows = ([shot.getpixel((x, y)) for x in range(20, 620)] for y in range(8))
                    return any(sum(1 for p in row if graph_image.contrast(p, background) >= 3) > 200 for row in rows)
                wait_for(ring, 10, f"no focus ring with 3:1 contrast in {path}")
                self.x.key(window, "Escape")
                self.assert_ended_cleanly(proc)

    def test_a_theme_switch_while_it_is_up_repaints_it(self):
        # The desktop's theme comes by XSETTINGS, as from a desktop's settings daemon.
        settings = os.path.join(self.shots, "xsettingsd.conf")
        with open(settings, "w") as f:
            f.write('Net/ThemeName "Adwaita"\n')
        daemon = self.x.start(["xsettingsd", "-c", settings])
        try:
            proc, window = self.launch()
            path = os.path.join(self.shots, "switched.png")

            def grid(theme):
                return lambda: graph_image.count_near(graph_image.load(self.x.screenshot(window, path)),
                                                      self.THEMES[theme]["grid"]) > 1000
            wait_for(grid("Adwaita"), 10, f"no Adwaita grid in {path}")
            with open(settings, "w") as f:
                f.write('Net/ThemeName "HighContrast"\n')
            daemon.send_signal(signal.SIGHUP)
            wait_for(grid("HighContrast"), 10, f"the graph did not take HighContrast's grid ({path})")
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            stop([daemon])
            daemon.communicate()

    def test_a_drag_begins_at_the_desktops_drag_threshold(self):
        # The threshold comes by XSETTINGS too, and is read at each press: at 2 pixels a press
        # moved by 3 pans; at 40, one moved by 20 does not.
        settings = os.path.join(self.shots, "xsettingsd-drag.conf")
        with open(settings, "w") as f:
            f.write("Net/DndDragThreshold 2\n")
        daemon = self.x.start(["xsettingsd", "-c", settings])
        try:
            proc, window = self.launch()
            _, _, w, h = self.x.geometry(window)
            path = os.path.join(self.shots, "threshold.png")

            def graph():
                # Above the readout, with the pointer off the window: no ring.
                self.x.run(["xdotool", "mousemove", "0", "0"])
                time.sleep(0.4)
                image = graph_image.load(self.x.screenshot(window, path))
                return image.crop((6, 6, image.size[0] - 6, image.size[1] - 70)).tobytes()

            def press_moved_by(dx):
                self.x.run(["xdotool", "mousemove", "--window", str(window), str(w // 2), str(h // 3)])
                time.sleep(0.2)
                self.x.run(["xdotool", "mousedown", "1"])
                time.sleep(0.1)
                self.x.run(["xdotool", "mousemove_relative", "--", str(dx), "0"])
                time.sleep(0.2)
                self.x.run(["xdotool", "mouseup", "1"])
                time.sleep(0.3)
            self.shot(window, "threshold-first")
            first = graph()
            press_moved_by(3)
            panned = graph()
            self.assertFalse(panned == first, "at a threshold of 2 a press moved by 3 did not pan")
            with open(settings, "w") as f:
                f.write("Net/DndDragThreshold 40\n")
            daemon.send_signal(signal.SIGHUP)
            time.sleep(1)
            press_moved_by(20)
            self.assertTrue(graph() == panned, "at a threshold of 40 a press moved by 20 panned")
            self.x.key(window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            stop([daemon])
            daemon.communicate()

    def test_tick_labels_read_the_same_in_every_locale(self):
        # German writes 0,2; a locale the machine lacks falls back on C, with GTK's and
        # fontconfig's warnings about it. Above the readout, the pictures are the same.
        self.x.run(["xdotool", "mousemove", "1599", "1199"])
        pictures = {}
        for locale in ("C.UTF-8", "de_DE.UTF-8", "nl_NL.UTF-8", "xx_NOWHERE.UTF-8"):
            with self.subTest(locale=locale):
                proc, window = self.launch(env={"LANG": locale, "LC_ALL": locale, "LANGUAGE": ""})
                pictures[locale] = self.shot(window, f"locale-{locale}").crop((0, 0, 640, 420))
                self.x.key(window, "Escape")
                status, err = finish(proc, timeout=self.exit_timeout)
                self.assertEqual(status, 0, err)
                if locale != "xx_NOWHERE.UTF-8":
                    self.assertEqual(err, "")
                self.assertEqual(list(pictures[locale].getdata()), list(pictures["C.UTF-8"].getdata()),
                                 f"the graph in {locale} differs from the graph in C")

    def test_two_at_once_each_show_their_own(self):
        first, _ = self.launch()
        second = self.x.start(self.command())
        self.procs.append(second)
        windows = wait_for(lambda: len(self.x.windows(TITLE)) == 2 and self.x.windows(TITLE), 20,
                           "the second plorvik showed no window of its own")
        for window in windows:
            self.x.close(window)
        self.assert_ended_cleanly(first)
        self.assert_ended_cleanly(second)


class NoDisplayTest(unittest.TestCase):
    def test_no_display_gives_255_and_one_line_naming_what_was_tried(self):
        runtime = tempfile.mkdtemp(prefix="plorvik-runtime-")
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "GDK_BACKEND", "XDG_RUNTIME_DIR")}
        cases = (
            # (environment, the one line)
            ({}, "cannot open Wayland display (XDG_RUNTIME_DIR is not set) nor X display (DISPLAY is not set)"),
            ({"XDG_RUNTIME_DIR": runtime, "DISPLAY": ":31999"},
             "cannot open Wayland display 'wayland-0' nor X display ':31999'"),
            ({"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "nowhere-1", "DISPLAY": ":31999"},
             "cannot open Wayland display 'nowhere-1' nor X display ':31999'"),
            ({"GDK_BACKEND": "wayland", "XDG_RUNTIME_DIR": runtime, "DISPLAY": ":31999"},
             "cannot open Wayland display 'wayland-0'"),
            ({"GDK_BACKEND": "x11", "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "nowhere-1"},
             "cannot open X display (DISPLAY is not set)"),
            ({"GDK_BACKEND": "x11,wayland", "XDG_RUNTIME_DIR": runtime, "DISPLAY": ":31999"},
             "cannot open X display ':31999' nor Wayland display 'wayland-0'"),
        )
        for extra, line in cases:
            with self.subTest(environment=extra):
                run = subprocess.run([PLORVIK], env=dict(base, **extra), capture_output=True, text=True, timeout=20)
                self.assertEqual(run.returncode, 255)
                self.assertEqual(run.stderr.splitlines(), ["plorvik: " + line])
                self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
