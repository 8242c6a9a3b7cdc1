# SPDX-License-Identifier: MIT
"""What every end-to-end case of the pop-up does: start the program on the class's virtual
display, find its window by title, wait for the graph to show, dismiss it the way a person
would, and read how the program ended. A failed case leaves no window behind for the next."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import graph_image
from xsession import XSession, finish, wait_for

TITLE = "y tegen x"


def show(test, x, argv, env=None, title=TITLE, window_timeout=20, frame_timeout=10,
         shown=graph_image.falls_left_to_right, by_pid=False):
    """Starts `argv` on the session `x`, finds its window by `title` (a pattern for
    xdotool's --name, or the exact title), and by the process' id with `by_pid` (when
    `argv` runs the program itself, not through strace or valgrind), and waits until a
    screenshot of it is `shown`.
    Returns the process, its window and the last screenshot. At the end of `test` a process
    still running is killed and the screenshot removed."""
    proc = x.start(argv, env=env)
    test.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
    folder = tempfile.mkdtemp(prefix="plorvik-shot-")
    path = os.path.join(folder, "window.png")
    test.addCleanup(lambda: (os.path.exists(path) and os.remove(path), os.rmdir(folder)))

    def window():
        if proc.poll() is not None:
            raise RuntimeError(f"the program ended ({proc.returncode}) before its window showed: "
                               f"{proc.communicate()[1]!r}")
        pattern = title if title.startswith("^") else f"^{title}$"
        pid = ["--all", "--pid", str(proc.pid)] if by_pid else []
        found = x.run(["xdotool", "search", "--onlyvisible", *pid, "--name", pattern], check=False).split()
        return found and int(found[0])
    w = wait_for(window, window_timeout, f"no window titled {title!r} appeared")
    image = wait_for(lambda: (lambda i: shown(i) and i)(graph_image.load(x.screenshot(w, path))), frame_timeout,
                     f"the window {title!r} never showed its graph")
    return proc, w, image


class PopupCase(unittest.TestCase):
    x = None                   # the XSession, set up by the subclass
    shots = None               # folder for screenshots, set up by the subclass
    window_timeout = 45        # seconds for the window to appear, on a loaded machine too
    frame_timeout = 10         # seconds for its first frame to show the curve
    exit_timeout = 10          # seconds for the program to end once dismissed
    ok_button = (45, 20)       # the OK button's centre, from the window's bottom right
    dialog_timeout = 10        # seconds for a dialog over the pop-up, or a copy, to come

    def command(self, *args):
        """The command line that starts the program with `args`."""
        raise NotImplementedError

    def setUp(self):
        self.procs = []

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.communicate()

    def launch(self, *args, env=None, popen=None):
        """Starts the program and returns it with its window, once the window has a size.
        A failed case before it may have left its pop-up up: that one is ended first, so
        that the title finds this one's window."""
        for earlier in self.procs:
            if earlier.poll() is None:
                earlier.kill()
                earlier.communicate()
        proc = (popen or self.x.start)(self.command(*args), env=env)
        self.procs.append(proc)
        window = self.x.find_window(TITLE, timeout=self.window_timeout, proc=proc)
        wait_for(lambda: self.x.geometry(window)[2] > 100, 10, "the window was never sized")
        return proc, window

    def shot(self, window, name):
        """The window's picture once it shows the falling curve: the first frame may still
        be on its way when the window maps."""
        path = os.path.join(self.shots, name + ".png")
        wait_for(lambda: graph_image.falls_left_to_right(graph_image.load(self.x.screenshot(window, path))),
                 self.frame_timeout, f"no falling curve in {path}")
        return graph_image.load(path)

    def dismiss(self, window, way):
        """Ends the pop-up with a key, the OK button or the window manager's close."""
        if way == "OK button":
            _, _, w, h = self.x.geometry(window)
            self.x.click(window, w - self.ok_button[0], h - self.ok_button[1])
        elif way == "close button":
            self.x.close(window)
        else:
            self.x.key(window, way)

    def set_view(self, window, texts):
        """Ctrl+L, and `texts` typed into the Set view dialog's fields (fill_fields).
        Returns the dialog's window."""
        self.x.key(window, "ctrl+l")
        dialog = self.x.find_window("Set view", timeout=self.dialog_timeout)
        time.sleep(0.5)
        self.fill_fields(dialog, texts)
        return dialog

    def fill_fields(self, dialog, texts):
        """From the field with the keyboard on, each text typed over the field's own (which
        a field selects as it takes the keyboard), Tab to the next, and Enter after the last."""
        self.x.run(["xdotool", "windowactivate", "--sync", str(dialog)])
        for i, text in enumerate(texts):
            if i > 0:
                self.x.run(["xdotool", "key", "Tab"])
            self.x.run(["xdotool", "type", "--delay", "20", "--", text])
        time.sleep(0.3)
        self.x.run(["xdotool", "key", "Return"])

    def copied_view_ranges(self, window):
        """Copy view ranges chosen from the menu with the keys alone (Menu, then the entry's
        access key): the text it put on the clipboard, Windows' line ends read as LF."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.x.env, timeout=30)
        self.x.key(window, "Menu")
        time.sleep(1)
        self.x.run(["xdotool", "key", "r"])
        return wait_for(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard"], check=False).replace("\r\n", "\n"),
                        self.dialog_timeout, "Copy view ranges put nothing on the clipboard")

    def assert_ended_cleanly(self, proc):
        status, err = finish(proc, timeout=self.exit_timeout)
        self.assertEqual(status, 0, f"exit status {status}, stderr: {err!r}")
        self.assertEqual(err, "")

    def assert_document_picture(self, path, on_screen, centred=True):
        """A copied or saved picture, read from `path`, as a document wants it whatever the
        screen's colours: light, with the curve, the screen's plot size (`on_screen`, its
        frame box) and the title's line above the plot; `centred`, its title centred over
        the plot. Returns the picture's frame box."""
        image = graph_image.load(path)
        self.assertEqual(image.getpixel((2, 2)), (255, 255, 255), f"{path} is not light")
        self.assertGreater(graph_image.share_brighter(image), 0.8, f"{path} is not light")
        self.assertTrue(graph_image.falls_left_to_right(image), f"no curve in {path}")
        frame = graph_image.frame_box(image)
        self.assertIsNotNone(frame, f"no plot frame in {path}")
        left, top, right, bottom = frame
        self.assertEqual((right - left, bottom - top), (on_screen[2] - on_screen[0], on_screen[3] - on_screen[1]))
        self.assertGreater(top - on_screen[1], 15, "no line for the title")
        ink = graph_image.title_ink(image, frame)
        self.assertGreater(len(ink), 80, f"no title above the plot in {path}")
        xs = [x for x, _ in ink]
        self.assertTrue(55 <= max(xs) - min(xs) <= 110, f"the title is {max(xs) - min(xs)} px wide")
        if centred:
            self.assertLess(abs((min(xs) + max(xs)) / 2 - (left + right) / 2), 6, "the title is not centred over the plot")
        return frame

    def assert_wheel_zooms_about(self, window, first, pointer, at_x, back, timeout=10):
        """Three notches of the wheel in, then out, about the curve's point at `at_x` of the
        graph's picture `first` (the pointer at `pointer` of the window): zoomed in, the
        curve passes through the same point and bends less there (graph_image.bend), zoomed
        out more, by 1.25^3; after each, a double-click at the pointer brings the first view
        back, which `back(name)` tells from a new shot."""
        factor = 1.25 ** 3
        at_y = graph_image.curve_y(first, at_x)
        bend = graph_image.bend(first, at_x)
        self.assertGreaterEqual(bend, 15, "the parabola hardly bends on screen")
        where = [str(window), str(pointer[0]), str(pointer[1])]
        for button, name, want in (("4", "in", bend / factor), ("5", "out", bend * factor)):
            with self.subTest(wheel=name):
                self.x.run(["xdotool", "mousemove", "--window", *where])
                for _ in range(3):
                    self.x.run(["xdotool", "click", button])

                def zoomed():
                    g = self.graph_shot(window, "zoomed-" + name)
                    b = graph_image.bend(g, at_x)
                    return b is not None and abs(b - want) <= want * 0.15 + 3 and g
                zoomed = wait_for(zoomed, timeout, f"zoomed {name}, the curve did not bend {want:.0f} px about the pointer")
                self.assertLessEqual(abs(graph_image.curve_y(zoomed, at_x) - at_y), 2, "the point under the pointer moved")
                self.x.run(["xdotool", "mousemove", "--window", *where, "click", "--repeat", "2", "--delay", "80", "1"])
                wait_for(lambda: back("back-" + name), timeout, "a double-click did not bring back the first view")


class SessionCase(PopupCase):
    """A PopupCase with one X session and one folder of screenshots for the whole class."""
    SCREEN = "1024x768x24"     # the virtual screen's size and depth
    SHOTS = "plorvik-shots-"   # the screenshot folder's prefix

    @classmethod
    def setUpClass(cls):
        cls.x = XSession(size=cls.SCREEN).__enter__()
        cls.shots = tempfile.mkdtemp(prefix=cls.SHOTS)

    @classmethod
    def tearDownClass(cls):
        cls.x.__exit__(None, None, None)
        shutil.rmtree(cls.shots, ignore_errors=True)
