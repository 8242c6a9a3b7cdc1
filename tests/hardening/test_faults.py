# SPDX-License-Identifier: MIT
"""plorvik when things go wrong around it while the pop-up is shown: the display goes away,
the window is killed or destroyed by someone else, the window is resized hundreds of times.
It must end soon with a non-zero status and one line on stderr, or carry on drawing."""
import ctypes
import os
import random
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from popup_case import show  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
TITLE = "y tegen x"
# Well above the few milliseconds measured: only a guard against hanging or spinning.
HANG_GUARD = 5.0


class Xlib:
    """The few Xlib calls that no command-line tool makes, through ctypes."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name, args in {"XDestroyWindow": [ctypes.c_ulong], "XResizeWindow": [ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint],
                           "XSync": [ctypes.c_int], "XFlush": [], "XCloseDisplay": []}.items():
            getattr(self.lib, name).argtypes = [ctypes.c_void_p, *args]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")

    def __getattr__(self, name):
        call = getattr(self.lib, "X" + name)
        return lambda *args: call(self.display, *args)


def curve_box(image):
    """(left, top, right, bottom) of the curve's pixels."""
    points = graph_image.curve_pixels(image)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


class FaultTest(unittest.TestCase):
    def launch(self, x):
        proc, window, _ = show(self, x, [PLORVIK])
        return proc, window

    def setUp(self):
        self.shot = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"plorvik-fault-{os.getpid()}.png")
        self.addCleanup(lambda: os.path.exists(self.shot) and os.remove(self.shot))

    def assert_one_line(self, err, line):
        self.assertEqual(err.splitlines(), [line], f"stderr: {err!r}")

    def test_losing_the_display_or_the_window_ends_with_one_line(self):
        lost = "plorvik: lost the connection to display '{}'"
        cases = {
            "X server killed": (lambda x, w: x.kill_server(), lost),
            "xkill": (lambda x, w: x.run(["xkill", "-id", str(w)]), lost),
            "xdotool windowkill": (lambda x, w: x.run(["xdotool", "windowkill", str(w)]), lost),
            "XDestroyWindow by another client": (
                lambda x, w: (lambda xlib: (xlib.DestroyWindow(w), xlib.Sync(0), xlib.CloseDisplay()))(Xlib(x.display)),
                "plorvik: the graph window was destroyed"),
        }
        for name, (fault, line) in cases.items():
            with self.subTest(fault=name), XSession() as x:
                proc, window = self.launch(x)
                start = time.monotonic()
                fault(x, window)
                proc.wait(HANG_GUARD)
                print(f"{name}: ended {time.monotonic() - start:.3f} s after the fault")
                status, err = finish(proc)
                self.assertEqual(status, 1, f"stderr: {err!r}")
                self.assert_one_line(err, line.format(x.display))

    def test_a_display_lost_while_the_window_is_made_ends_with_one_line(self):
        # The X server killed 20-60 ms after launch: before GTK opens the display, while it
        # starts, and while the dialog is made and mapped (from about 25 ms on this machine),
        # when every request GTK makes goes into a connection that is gone. Each run ends
        # with one line: status 1 once the pop-up was being made, 255 when the toolkit could
        # not start; never a signal, never GDK's silent exit.
        lost = "plorvik: lost the connection to display '{}'"
        outcomes = {}
        for i in range(30):
            delay = 0.020 + 0.040 * i / 29
            with self.subTest(delay=f"{delay * 1000:.0f} ms"), XSession() as x:
                proc = x.start([PLORVIK])
                time.sleep(delay)
                x.kill_server()
                status, err = finish(proc, HANG_GUARD)
                allowed = {(1, lost.format(x.display)), (255, lost.format(x.display))}
                if status == 255 and err.startswith("plorvik: cannot open"):
                    allowed.add((255, err.rstrip("\n")))
                self.assertIn((status, err.rstrip("\n")), allowed, f"stderr: {err!r}")
                self.assertEqual(len(err.splitlines()), 1, f"stderr: {err!r}")
                outcomes[status] = outcomes.get(status, 0) + 1
        print(f"X server killed 20-60 ms after launch: {outcomes}")

    def test_too_few_threads_or_files_end_in_one_line_or_leave_the_pop_up_going(self):
        # Where GLib would end the process over a thread or file it cannot have, at the start
        # or at Ctrl+S (the save dialog), we say so: the start fails with 255, and a save
        # dialog that cannot open leaves the pop-up going, to end with 0.
        threads = r"too few threads can be started: \d+ more of the {} needed \(ulimit -u {}\)"
        files = r"too few files can be opened: \d+ more of the {} needed \(ulimit -n {}\)"
        cases = [
            ("-u 1", None, "cannot start GTK: " + threads.format(4, 1)),
            ("-u 3", None, "cannot start GTK: " + threads.format(4, 3)),
            ("-u 5", "ctrl+s", "cannot open the save dialog: " + threads.format(6, 5)),
            ("-n 5", None, "cannot start GTK: " + files.format(3, 5)),
            ("-n 8", "ctrl+s", "cannot open the save dialog: " + files.format(4, 8)),
        ]
        # The thread limit counts every process of the user, and binds no one as root: run
        # as root, the program runs as the user nobody, who runs nothing else, from a copy
        # in a folder of its own that nobody may read and write.
        folder = tempfile.mkdtemp(prefix="plorvik-limits-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        os.chmod(folder, 0o777)
        program = os.path.join(folder, "plorvik")
        shutil.copy2(PLORVIK, program)
        as_nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        env = {name: folder for name in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")}
        for limit, key, line in cases:
            with self.subTest(limit=limit), XSession() as x:
                if limit.startswith("-u") and not as_nobody:
                    self.skipTest("not run as root: the thread limit would count this user's other processes too")
                proc = x.start([*as_nobody, "bash", "-c", f'ulimit {limit} && exec "$0"', program], env=env)
                if key is None:
                    status, err = finish(proc, HANG_GUARD)
                    self.assertEqual(status, 255, f"stderr: {err!r}")
                else:
                    window = x.find_window(TITLE, proc=proc)
                    x.key(window, key)
                    time.sleep(1)
                    self.assertIsNone(proc.poll(), f"ended at {key}: {proc.returncode}")
                    x.key(window, "Escape")
                    status, err = finish(proc, HANG_GUARD)
                    self.assertEqual(status, 0, f"stderr: {err!r}")
                self.assertEqual(len(err.splitlines()), 1, f"stderr: {err!r}")
                self.assertRegex(err, "^plorvik: " + line + "\n$")

    def test_a_resize_storm_ends_in_a_frame_of_the_final_size(self):
        final = (900, 650)
        with XSession() as x:
            proc, window = self.launch(x)
            x.run(["xdotool", "windowsize", "--sync", str(window), *map(str, final)])
            wait_for(lambda: x.geometry(window)[2:] == final, 10, "the window did not take its size")
            reference = curve_box(self.settled_frame(x, window))

            xlib = Xlib(x.display)
            sizes = [(random.randint(200, 1200), random.randint(150, 900)) for _ in range(500)]
            start = time.monotonic()
            for width, height in sizes + [final]:
                xlib.ResizeWindow(window, width, height)
                xlib.Flush()
                time.sleep(0.004)
            xlib.Sync(0)
            xlib.CloseDisplay()
            print(f"resize storm: {len(sizes) + 1} sizes in {time.monotonic() - start:.2f} s")
            if proc.poll() is not None:
                self.fail(f"plorvik ended during the storm: {finish(proc)}")
            # A busy machine may take a while to work through 500 repaints: a hang guard only.
            try:
                wait_for(lambda: x.geometry(window)[2:] == final, 60, "the window did not settle at its final size")
            except TimeoutError:
                self.fail(f"the window settled at {x.geometry(window)[2:]}, not at {final}")
            box = curve_box(self.settled_frame(x, window))
            # The same curve as before the storm, to the pixel give or take antialiasing.
            for got, want in zip(box, reference):
                self.assertLessEqual(abs(got - want), 1, f"curve box {box} after the storm, {reference} before")
            x.key(window, "Escape")
            status, err = finish(proc)
            self.assertEqual((status, err), (0, ""))

    def settled_frame(self, x, window):
        """The window's picture once two screenshots in a row agree."""
        previous = None

        def settled():
            nonlocal previous
            image = graph_image.load(x.screenshot(window, self.shot))
            same = previous is not None and image.tobytes() == previous.tobytes()
            previous = image
            return same and graph_image.falls_left_to_right(image) and image
        return wait_for(settled, 10, "the window's picture did not settle", interval=0.2)


if __name__ == "__main__":
    unittest.main()
