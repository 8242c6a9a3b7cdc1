# SPDX-License-Identifier: MIT
"""How fast the pop-up answers the user: from one wheel notch over the plot to the settled
new frame (the view zoomed, ticks and labels laid out anew, the picture repainted), and from
a pointer motion to the ring on the sample under it, at 100 points (plorvik) and at 10^6
points (the run-time through tests/hardening/extreme_popup, "a million points").

Run by `bench/run interaction`. The events go in through XTest from this process, so the
clock starts when the X server has them; frame_watch -w, watching the window from outside,
says when each new picture stopped changing. Prints figures; never fails because of them.
"""
import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, stop  # noqa: E402

BUILD = os.path.join(ROOT, "build")
FRAME_WATCH = os.path.join(BUILD, "bench", "frame_watch")


class Watch:
    """frame_watch -w on one window: the times at which its picture settled."""

    def __init__(self, x, title, settle_ms):
        self.proc = x.start([FRAME_WATCH, "-w", title, str(settle_ms), "600000", "1"])
        self.frames = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("frame "):
                with self.cond:
                    self.frames.append(float(line.split()[1]))
                    self.cond.notify_all()

    def next_frame(self, after, timeout=120):
        """The first settled frame whose picture arrived after `after`."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                later = [t for t in self.frames if t > after]
                if later:
                    return later[0]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)


def measure(x, argv, title, reps, settle_ms):
    """Medians of wheel-to-frame and motion-to-ring for one program, in ms."""
    watch = Watch(x, title, settle_ms)
    proc = x.start(argv)
    try:
        if watch.next_frame(0) is None:
            return None
        d = xdisplay.Display(x.display)
        window = x.find_window(title)
        left, top, w, h = x.geometry(window)
        # Two points inside the plot, far enough apart to be over different samples.
        spots = [(left + int(w * 0.35), top + int(h * 0.35)), (left + int(w * 0.6), top + int(h * 0.5))]

        def settled_after(action):
            time.sleep(settle_ms / 1000 * 1.5)
            start = time.monotonic()
            action()
            d.sync()
            end = watch.next_frame(start)
            return None if end is None else (end - start) * 1000

        def move(spot):
            xtest.fake_input(d, X.MotionNotify, x=spot[0], y=spot[1])

        def notch(button):
            xtest.fake_input(d, X.ButtonPress, button)
            xtest.fake_input(d, X.ButtonRelease, button)

        motion, wheel = [], []
        move(spots[0])
        for rep in range(reps):
            motion.append(settled_after(lambda: move(spots[(rep + 1) % 2])))
            # In and out in turn, so that the view stays near the whole graph.
            wheel.append(settled_after(lambda: notch(4 if rep % 2 == 0 else 5)))
        d.close()
        x.key(window, "Escape")
        proc.wait(30)
        clean = [v for v in motion if v is not None], [v for v in wheel if v is not None]
        return {"motion": statistics.median(clean[0]) if clean[0] else None,
                "wheel": statistics.median(clean[1]) if clean[1] else None,
                "missed": 2 * reps - len(clean[0]) - len(clean[1])}
    finally:
        stop([proc, watch.proc])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reps", type=int, default=10)
    parser.add_argument("--settle", type=int, default=150, help="ms a picture must stay to count as settled")
    args = parser.parse_args()
    contenders = [
        ("100 points", [os.path.join(BUILD, "linux", "plorvik")], "y tegen x"),
        ("10^6 points", [os.path.join(BUILD, "linux", "tests", "hardening", "extreme_popup"), "a million points"],
         "extreme"),
    ]
    print(f"medians of {args.reps}; a picture counts as settled after {args.settle} ms unchanged")
    print(f"{'':14} {'wheel notch to frame':>22} {'motion to ring':>16}")
    with XSession() as x:
        for name, argv, title in contenders:
            if not os.path.exists(argv[0]):
                print(f"{name:14} not built: {argv[0]}")
                continue
            r = measure(x, argv, title, args.reps, args.settle)
            if r is None:
                print(f"{name:14} no first frame")
                continue
            fmt = lambda v: "-" if v is None else f"{v:.1f} ms"  # noqa: E731
            note = f"   ({r['missed']} events gave no new frame)" if r["missed"] else ""
            print(f"{name:14} {fmt(r['wheel']):>22} {fmt(r['motion']):>16}{note}")


if __name__ == "__main__":
    main()
