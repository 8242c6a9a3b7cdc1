# SPDX-License-Identifier: MIT
"""What a screen reader hears of plorvik.exe's graph under wine: accessible_events.exe, a
program of its own in the same wine prefix, hooks the value changes the graph raises
(out of context, as screen readers do) and reads the value each one names, while the keys
step through the samples of the focused graph.
"""
import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from popup_case import TITLE  # noqa: E402
from wine_case import WINE, WineCase  # noqa: E402
from xsession import finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/windows/plorvik.exe")
LISTENER = os.environ.get("ACCESSIBLE_EVENTS", "build/windows/tests/e2e/accessible_events.exe")
ROLE_SYSTEM_CHART = 17

READOUT = {
    0: "0   x = 0   y = -0",
    1: "1   x = 0.01   y = -0.001",
    35: "35   x = 0.35000000000000003   y = -1.2250000000000003",
    36: "36   x = 0.36   y = -1.2959999999999998",
    99: "99   x = 0.99   y = -9.801",
}

MARK_0 = "mark 0   x = 0   y = -0"
MEASURE_1_FROM_0 = ("\u0394x = 0.01   \u0394y = -0.001   \u0394y/\u0394x = -0.1 "
                    "(from mark 0: x = 0, y = -0; to 1: x = 0.01, y = -0.001)")


class Listener:
    """accessible_events.exe running in the prefix; its lines as they come."""

    def __init__(self, case):
        self.proc = subprocess.Popen([WINE, LISTENER, "120"], env=dict(case.x.env, **case.wine_env),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding="utf-8")
        case.addCleanup(lambda: self.proc.poll() is None and (self.proc.kill(), self.proc.communicate()))
        self.lines = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        wait_for(lambda: "ready" in self.lines or self.proc.poll() is not None, 60, "the listener never started")
        if "ready" not in self.lines:
            raise RuntimeError(f"the listener ended ({self.proc.poll()}): {self.proc.stderr.read()!r}")

    def read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def heard(self, kind="value"):
        return [line.split("\t", 1)[1] for line in self.lines if line.startswith(kind + "\t")]


class WindowsAccessibilityTest(WineCase):
    def command(self, *args):
        return [WINE, PLORVIK, *args]

    def test_a_screen_reader_hears_each_new_sample_as_the_graphs_value(self):
        self.x.run(["xdotool", "mousemove", "0", "0"])
        listener = Listener(self)
        proc, window = self.launch()
        self.shot(window, "start")

        said = []

        def hears(expected, what):
            try:
                wait_for(lambda: len(listener.heard()) >= len(expected), 15, "")
            except TimeoutError:
                pass
            self.assertEqual(listener.heard("error"), [], what)
            self.assertEqual(listener.heard(), expected, f"{what}; all it printed: {listener.lines}")

        # The graph has the keyboard when the pop-up opens.
        for key, sample in (("Right", 0), ("Right", 1), ("End", 99), ("Home", 0)):
            self.x.key(window, key)
            said.append(READOUT[sample])
            hears(said, f"after {key}")
        # Left at the first sample moves nothing: the next value heard is the Right after it.
        self.x.key(window, "Left")
        self.x.key(window, "Right")
        said.append(READOUT[1])
        hears(said, "Left at sample 0, then Right")
        # A copy is told as the graph's value once it is on the clipboard.
        for key, copied in (("ctrl+c", "Data copied"), ("ctrl+shift+c", "Image copied")):
            self.x.key(window, key)
            said.append(copied)
            hears(said, f"after {key}")
        self.assertEqual(listener.heard("role"), [str(ROLE_SYSTEM_CHART)])
        self.assertEqual(listener.heard("name"), [TITLE])

        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)
        status, err = finish(listener.proc, timeout=30)
        self.assertEqual(status, 0, f"the listener: {err!r}")

    def test_a_screen_reader_hears_the_measure_from_the_marked_sample(self):
        self.x.run(["xdotool", "mousemove", "0", "0"])
        listener = Listener(self)
        proc, window = self.launch()
        self.shot(window, "start")
        said = []
        for key, value in (("Home", READOUT[0]),
                           ("m", MARK_0 + "   (the marked sample: M again clears the mark)"),
                           ("Right", MEASURE_1_FROM_0),
                           ("shift+m", READOUT[1])):
            self.x.key(window, key)
            said.append(value)
            try:
                wait_for(lambda: len(listener.heard()) >= len(said), 15, "")
            except TimeoutError:
                pass
            self.assertEqual(listener.heard("error"), [], key)
            self.assertEqual(listener.heard(), said, f"after {key}; all it printed: {listener.lines}")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)
        status, err = finish(listener.proc, timeout=30)
        self.assertEqual(status, 0, f"the listener: {err!r}")


if __name__ == "__main__":
    unittest.main()
