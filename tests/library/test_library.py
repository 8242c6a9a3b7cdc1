# SPDX-License-Identifier: MIT
"""libplorvik.so.1 from programs with a main of their own, on a virtual display: a C
program showing two pop-ups (and failing with a status, not an exit, where no display
opens); a GTK program whose own window and main loop go on around two pop-ups; and calls
from other threads, refused with a status and one line while the program goes on."""
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.environ["PLORVIK_E2E"])
from examples_case import TITLES, show_and_dismiss  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

OSCILLATION = os.environ["LIBRARY_OSCILLATION"]
SECOND_THREAD = os.environ["LIBRARY_SECOND_THREAD"]
GTK_HOST = os.environ["LIBRARY_GTK_HOST"]
FORKED_CHILD = os.environ["LIBRARY_FORKED_CHILD"]
LIBPLORVIK = os.environ["LIBPLORVIK"]


class Lines:
    """A program's stdout, line by line as it comes, each awaited with a timeout."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def next(self, timeout=20):
        return self.queue.get(timeout=timeout)


class LibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.x.__exit__(None, None, None)

    def setUp(self):
        self.procs = []

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.communicate()

    def start(self, program, env=None):
        proc = self.x.start([program], env=env)
        self.procs.append(proc)
        return proc

    def finish(self, proc):
        """(exit status, stdout, stderr) once the program has ended."""
        out, err = proc.communicate(timeout=10)
        return proc.returncode, out, err

    def gone(self, title):
        wait_for(lambda: not self.x.windows(title), 10, f"{title!r} stayed up")

    def test_exports_the_call_alone_and_no_start_up(self):
        exported = subprocess.run(["nm", "-D", "--defined-only", LIBPLORVIK], capture_output=True,
                                  text=True, check=True).stdout.split()
        self.assertIn("XYGraphPopup@@PLORVIK_1", exported)
        self.assertEqual([s for s in exported if s not in ("XYGraphPopup@@PLORVIK_1", "PLORVIK_1", "T", "A")
                          and not all(c in "0123456789abcdef" for c in s)], [])
        undefined = subprocess.run(["nm", "-D", "--undefined-only", LIBPLORVIK], capture_output=True,
                                   text=True, check=True).stdout
        self.assertNotIn("main", [s.split("@")[0] for s in undefined.split()])
        self.assertNotIn("__real_main", undefined)
        soname = subprocess.run(["objdump", "-p", LIBPLORVIK], capture_output=True, text=True, check=True).stdout
        self.assertRegex(soname, r"SONAME\s+libplorvik\.so\.1\n")

    def test_a_c_program_shows_two_pop_ups_one_after_the_other(self):
        show_and_dismiss(self, self.x, [OSCILLATION], TITLES["oscillation"])

    def test_no_display_is_a_negative_status_with_one_line_each_call(self):
        proc = subprocess.run([OSCILLATION], env=dict(self.x.env, DISPLAY=":9999", GDK_BACKEND="x11"),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(proc.stdout, "statuses -4 -4\n")
        self.assertEqual(proc.stderr, "plorvik: cannot open X display ':9999'\n" * 2)
        self.assertEqual(proc.returncode, 1)

    def test_a_gtk_program_keeps_its_window_and_loop(self):
        proc = self.start(GTK_HOST)
        host = self.x.find_window("host window", proc=proc)
        for title in ("graph 1", "graph 2"):
            self.x.key(host, "Return")
            popup = self.x.find_window(title, proc=proc)
            self.assertIn(hex(host), self.x.property(popup, "WM_TRANSIENT_FOR"))
            self.assertIn("_NET_WM_STATE_MODAL", self.x.property(popup, "_NET_WM_STATE"))
            self.x.key(popup, "Escape")
            self.gone(title)
            self.assertEqual(self.x.windows("host window"), [host])
        time.sleep(0.5)
        self.x.key(host, "Return")  # the third press ends the host's own loop
        status, out, err = self.finish(proc)
        self.assertEqual((status, err), (0, ""))
        statuses, ticks = out.splitlines()
        self.assertEqual(statuses, "statuses 0 0")
        # Its 20 ms timer went on after the last pop-up: half a second's worth, about 25.
        self.assertGreaterEqual(int(ticks.removeprefix("ticks after ")), 10)

    def test_other_threads_are_refused_and_the_program_goes_on(self):
        proc = self.start(SECOND_THREAD)
        out = Lines(proc.stdout)
        window = self.x.find_window("from main", proc=proc)
        self.x.key(window, "Escape")
        self.assertEqual(out.next(), "main 0")
        self.assertEqual(out.next(), f"thread {-5}")
        window = self.x.find_window("main again", proc=proc)
        self.assertEqual(out.next(), f"thread {-5}")  # refused while main's pop-up is up
        self.assertEqual(self.x.windows("from a thread"), [])
        self.x.key(window, "Escape")
        self.assertEqual(out.next(), "main 0")
        self.assertEqual(out.next(), None)
        self.assertEqual(proc.wait(10), 0)
        lines = proc.stderr.read().splitlines()
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertIn(line, ("plorvik: XYGraphPopup: called on a thread that does not run GTK; only GTK's "
                                 "thread may show the graph",
                                 "plorvik: XYGraphPopup: another thread runs GTK's main loop; only that thread "
                                 "may show the graph"))

    def test_a_forked_child_is_refused_and_leaves_the_parents_display_alone(self):
        proc = self.start(FORKED_CHILD)
        out = Lines(proc.stdout)
        self.x.key(self.x.find_window("parent first", proc=proc), "Escape")
        self.assertEqual(out.next(), "parent 0")
        # The child shares the parent's connection: refused before it writes on it.
        self.assertEqual(out.next(), f"child {-4}")
        self.assertEqual(out.next(), "child ended 0")
        self.assertEqual(self.x.windows("in the child"), [])
        # The parent's display is as it was: its next pop-up shows and is dismissed.
        self.x.key(self.x.find_window("parent again", proc=proc), "Escape")
        self.assertEqual(out.next(), "parent 0")
        self.assertEqual(out.next(), None)
        self.assertEqual(proc.wait(10), 0)
        self.assertEqual(proc.stderr.read().splitlines(),
                         ["plorvik: XYGraphPopup: called in a child process made with fork() after GTK started in its "
                          "parent; only the process that started GTK may show the graph"])


if __name__ == "__main__":
    unittest.main()
