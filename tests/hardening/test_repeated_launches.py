# SPDX-License-Identifier: MIT
"""200 launches and dismissals of plorvik in a row on one virtual display: every one ends
with status 0 and an empty stderr, and nothing of it is left running afterwards."""
import os
import statistics
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from xsession import XSession, finish  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
TITLE = "y tegen x"
LAUNCHES = int(os.environ.get("PLORVIK_LAUNCHES", "200"))


def processes_on(display):
    """pid -> command line of every process whose environment names `display`."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
        if f"DISPLAY={display}".encode() in env:
            found[int(pid)] = cmdline
    return found


class RepeatedLaunchTest(unittest.TestCase):
    def test_launch_and_dismiss_many_times(self):
        with XSession() as x:
            # The window manager and anything else there before us may stay.
            before = processes_on(x.display)
            cycles, to_window = [], []
            for n in range(LAUNCHES):
                start = time.monotonic()
                proc = x.start([PLORVIK])
                try:
                    window = x.find_window(TITLE, proc=proc)
                    to_window.append(time.monotonic() - start)
                    # A person's two ways: the Escape key and the window's close button.
                    if n % 2:
                        x.close(window)
                    else:
                        x.key(window, "Escape")
                    status, err = finish(proc)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                cycles.append(time.monotonic() - start)
                self.assertEqual((status, err), (0, ""), f"launch {n + 1}")
                # No child of plorvik may outlive it.
                left = {pid: cmd for pid, cmd in processes_on(x.display).items() if pid not in before}
                self.assertEqual(left, {}, f"left running after launch {n + 1}")
            print(f"{LAUNCHES} launches in {sum(cycles):.1f} s; per launch median {statistics.median(cycles):.3f} s "
                  f"(max {max(cycles):.3f} s), of which launch to window median {statistics.median(to_window):.3f} s")


if __name__ == "__main__":
    unittest.main()
