# SPDX-License-Identifier: MIT
"""How plorvik's pop-up scales with the number of points, next to matplotlib and gnuplot.

Run by bench/run --scale, which builds build/linux/bench/scale_popup first. For N = 10^3 up to
--max-n, with y = -10 x^2 and x in [0, 1), in ascending order and shuffled with a fixed seed,
each contender shows the same points; per run it measures the first frame (launch to the
settled final picture), the repaint after a resize, the peak memory of its process tree and,
for plorvik, the time from an Escape pressed during a repaint to the end of the process.
Each repetition runs every contender once, in an order rotated by one each time, on one
virtual display with a window manager. Prints figures, the ratios and the targets as
figures; it never fails because a figure is poor.
"""
import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

import launch_to_frame as ltf
from launch_to_frame import XSession, descendants, vm_hwm_kb, park_pointer, load_average

SEED = 20261218
TICKS = os.sysconf("SC_CLK_TCK")
# Where a program stops drawing, its process tree and the X server are idle; a picture must
# stay unchanged that long, with both idle, before it counts as final.
IDLE_TREE_SHARE = 0.05   # of one CPU, for the program's processes
IDLE_SERVER_SHARE = 0.5  # of one CPU, for Xvfb, which also serves frame_watch's grabs
# Lines on a contender's stderr that mean it could not draw the graph.
FAILURES = ("drawing failure", "Exceeded cell block limit", "MemoryError", "out of memory",
            "Segmentation fault", "Traceback")
RESIZE_TO = (800, 600)   # the repaint that is timed
ESCAPE_SIZE = (720, 540)  # the repaint during which Escape is pressed
ESCAPE_DELAY_S = 0.1      # Escape goes 100 ms after that resize, while the repaint runs


# --- data -------------------------------------------------------------------------------------

def data_files(cache, n, order):
    """Writes (once, kept in `cache`) the N points as raw doubles, x values then y values, for
    plorvik and matplotlib, and as text lines "x y" for gnuplot. Returns both paths."""
    import numpy as np
    base = os.path.join(cache, f"parabola-{n}-{order}-{SEED}")
    raw, text = base + ".f64", base + ".txt"
    if not (os.path.exists(raw) and os.path.exists(text)):
        x = np.arange(n, dtype=np.float64) / n
        y = -10.0 * x * x
        if order == "shuffled":
            p = np.random.default_rng(SEED).permutation(n)
            x, y = x[p], y[p]
        np.concatenate([x, y]).tofile(raw + ".part")
        # %.17g reads back as the same doubles.
        np.savetxt(text + ".part", np.column_stack([x, y]), fmt="%.17g")
        os.replace(raw + ".part", raw)
        os.replace(text + ".part", text)
    return raw, text


def contenders(workdir, raw, text):
    mp = os.path.join(workdir, "scale_matplotlib.py")
    with open(mp, "w") as f:
        f.write("import sys\n"
                "import numpy as np\n"
                "import matplotlib\n"
                "matplotlib.use('TkAgg')\n"
                "import matplotlib.pyplot as plt\n"
                "d = np.fromfile(sys.argv[1])\n"
                "n = d.size // 2\n"
                "fig = plt.figure(figsize=(6.4, 4.8), dpi=100)\n"
                "plt.plot(d[:n], d[n:], marker='.')\n"
                "fig.canvas.manager.set_window_title(sys.argv[2])\n"
                "plt.show()\n")
    gp = os.path.join(workdir, "scale.gp")
    with open(gp, "w") as f:
        f.write('set term x11 title "bench scale gnuplot" size 640,480\n'
                f"plot '{text}' with linespoints title 'y = -10 x^2'\n"
                "pause mouse close\n")
    return [
        ("plorvik", [os.path.join(ltf.BUILD, "linux", "bench", "scale_popup"), raw, "bench scale plorvik"],
         "bench scale plorvik"),
        ("matplotlib", ["/usr/bin/python3", mp, raw, "bench scale matplotlib"], "bench scale matplotlib"),
        ("gnuplot", [shutil.which("gnuplot-x11") or "gnuplot", gp], "bench scale gnuplot"),
    ]


# --- watching a run ---------------------------------------------------------------------------

def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rpartition(")")[2].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, ValueError, IndexError):
            pass
    return total


class Watch:
    """frame_watch -f on the contender's window, read on a thread: every change of picture."""

    def __init__(self, session, title, timeout_s):
        self.proc = subprocess.Popen([os.path.join(ltf.HELPERS, "frame_watch"), "-f", title, "0",
                                      str(int(timeout_s * 1000)), "2"],
                                     env=session.env, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("frame_watch did not start")
        self.window = None
        self.changes = []  # (time, "WxH", uniform)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            words = line.split()
            with self.lock:
                if words[0] == "window":
                    self.window = int(words[1])
                elif words[0] == "change":
                    self.changes.append((float(words[1]), words[2], words[3] == "1"))

    def last_change(self):
        with self.lock:
            return self.changes[-1] if self.changes else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()
        self.thread.join(5)


class Run:
    def __init__(self, session, argv, title, stderr_path):
        self.session = session
        self.err_path = stderr_path
        self.err = open(stderr_path, "w+")
        # A process group of its own, so that a time-out ends every process it started.
        self.proc = subprocess.Popen(argv, env=session.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.err,
                                     cwd=ltf.HELPERS, start_new_session=True)
        self.peak_kb = 0
        self.cpu = None

    def tree(self):
        return descendants(self.proc.pid)

    def sample_memory(self):
        # VmHWM only grows while a process lives: the last reading is its peak.
        kb = sum(vm_hwm_kb(p) for p in self.tree())
        self.peak_kb = max(self.peak_kb, kb)

    def failure(self):
        with open(self.err_path, errors="replace") as f:
            text = f.read(1 << 20)
        lines = text.splitlines()
        for word in FAILURES:
            for i, line in enumerate(lines):
                if word in line:
                    if word == "Traceback":
                        # The exception itself is the first unindented line after it.
                        line = next((later for later in lines[i + 1:] if later[:1] not in (" ", "")), line)
                    # GLib's "(prog:pid): Domain-WARNING **: hh:mm:ss.mmm: " prefix differs per run.
                    line = re.sub(r"^\(.*?:\d+\): [\w-]+ \*\*: [\d:.]+: ", "", line.strip())
                    return line[:100]
        return None

    def kill(self):
        for p in self.tree():
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        self.err.close()


def wait_settled(run, watch, xvfb_pid, since, quiet_s, timeout_s):
    """Waits until the picture has not changed for quiet_s while the contender's processes and
    the X server were idle. Returns (seconds from `since` to the final picture, None) or
    (None, why not); run.cpu is set to the CPU seconds (the contender's processes, the X
    server) used from `since` until then, the X server's including frame_watch's grabs."""
    history = []  # (time, tree ticks, server ticks)
    deadline = since + timeout_s
    while True:
        now = time.monotonic()
        run.sample_memory()
        history.append((now, cpu_ticks(run.tree()), cpu_ticks([xvfb_pid])))
        why = run.failure()
        if why:
            return None, f"fails: {why}"
        if run.proc.poll() is not None:
            return None, f"ended with status {run.proc.returncode}"
        last = watch.last_change()
        # The picture must have changed since `since` (the launch, or the resize) at least once.
        if last is not None and last[0] >= since and now - last[0] >= quiet_s:
            old = next((h for h in reversed(history) if now - h[0] >= quiet_s), None)
            if old is not None:
                span = now - old[0]
                tree_share = (history[-1][1] - old[1]) / TICKS / span
                server_share = (history[-1][2] - old[2]) / TICKS / span
                if tree_share <= IDLE_TREE_SHARE and server_share <= IDLE_SERVER_SHARE:
                    run.cpu = ((history[-1][1] - history[0][1]) / TICKS,
                               (history[-1][2] - history[0][2]) / TICKS)
                    if last[2]:
                        return None, "fails: no graph (the window stays one colour)"
                    return last[0] - since, None
        if now > deadline:
            return None, f"time-out after {timeout_s:.0f} s"
        time.sleep(0.05)


def x_tool(session, argv):
    """Runs xdotool or wmctrl; one that an X server too busy to answer holds past
    session.run's 30 s is given up, never the whole bench."""
    try:
        return session.run(argv, check=False)
    except subprocess.TimeoutExpired:
        return ""


def resize(session, window, size):
    x_tool(session, ["xdotool", "windowsize", str(window), str(size[0]), str(size[1])])


def press_escape(x):
    code = x.keysym_to_keycode(XK.string_to_keysym("Escape"))
    xtest.fake_input(x, X.KeyPress, code)
    x.sync()
    xtest.fake_input(x, X.KeyRelease, code)
    x.sync()


def focus(session, window):
    if x_tool(session, ["xdotool", "getwindowfocus"]).strip() != str(window):
        x_tool(session, ["xdotool", "windowactivate", "--sync", str(window)])


def run_once(session, x, name, argv, title, args, workdir):
    """One launch: first frame, resize repaint, peak memory, and for plorvik Escape to exit.
    Returns a dict of figures (seconds, kB) and problems."""
    result = {}
    xvfb_pid = session.procs[0].pid
    watch = Watch(session, title, args.timeout * 2 + 30)
    run = Run(session, argv, title, os.path.join(workdir, f"{name}.stderr"))
    launched = time.monotonic()
    try:
        frame, why = wait_settled(run, watch, xvfb_pid, launched, args.quiet, args.timeout)
        if why:
            result["frame_problem"] = why
            return result
        result["frame"] = frame
        result["cpu"], result["xcpu"] = run.cpu
        window = watch.window
        resized = time.monotonic()
        resize(session, window, RESIZE_TO)
        repaint, why = wait_settled(run, watch, xvfb_pid, resized, args.quiet, args.timeout)
        if why:
            result["repaint_problem"] = why
        else:
            result["repaint"] = repaint
            result["size"] = watch.last_change()[1]
        run.sample_memory()
        if name == "plorvik" and not why:
            focus(session, window)
            pidfd = os.pidfd_open(run.proc.pid)
            try:
                resize(session, window, ESCAPE_SIZE)
                time.sleep(ESCAPE_DELAY_S)
                pressed = time.monotonic()
                press_escape(x)
                ended = None
                while time.monotonic() - pressed < args.timeout:
                    readable, _, _ = select.select([pidfd], [], [], 0.05)
                    if readable:
                        ended = time.monotonic()
                        break
                    run.sample_memory()
                if ended is None:
                    result["escape_problem"] = f"not answered within {args.timeout:.0f} s"
                else:
                    result["escape"] = ended - pressed
                    status = run.proc.wait()
                    if status != 0:
                        result["escape_problem"] = f"ended with status {status}"
                        del result["escape"]
            finally:
                os.close(pidfd)
        result["memory"] = run.peak_kb
    finally:
        result.setdefault("memory", run.peak_kb or None)
        if run.proc.poll() is None and watch.window is not None:
            x_tool(session, ["wmctrl", "-i", "-c", hex(watch.window)])
            try:
                run.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        run.kill()
        watch.stop()
    return result


# --- report -----------------------------------------------------------------------------------

NAMES = ("plorvik", "matplotlib", "gnuplot")


def median_of(results, key):
    values = [r[key] for r in results if r.get(key) is not None]
    return statistics.median(values) if values else None


def problem_of(results, key):
    seen = [r.get(f"{key}_problem") or r.get("frame_problem") for r in results]
    seen = [s for s in seen if s]
    return seen[0] if seen else None


def figure(results, key, scale=1.0, digits=2):
    value = median_of(results, key)
    if value is None:
        why = problem_of(results, key)
        return "fails" if why and why.startswith("fails") else ("time-out" if why and "time-out" in why else "-")
    ok = sum(1 for r in results if r.get(key) is not None)
    note = "" if ok == len(results) else f" ({ok}/{len(results)})"
    return f"{value * scale:.{digits}f}{note}"


def ratio(results, key):
    """plorvik's median over the fastest peer that finished."""
    mine = median_of(results["plorvik"], key)
    peers = [median_of(results[n], key) for n in NAMES[1:]]
    peers = [p for p in peers if p is not None]
    if mine is None or not peers:
        return None
    return mine / min(peers)


def report(table, notes, reps):
    print()
    print(f"Scale: medians of {reps} round-robin repetitions; s = seconds, MiB = peak of the "
          "process tree; ratio = plorvik over the fastest peer that finished")
    header = (f"{'N':>9} {'order':<9}|{'first frame s':^32}|{'repaint after resize s':^32}|"
              f"{'peak MiB':^27}|{'Esc ms':>8}")
    sub = (f"{'':>9} {'':<9}|{'plorvik':>8}{'mpl':>8}{'gnuplot':>9}{'ratio':>7}|"
           f"{'plorvik':>8}{'mpl':>8}{'gnuplot':>9}{'ratio':>7}|"
           f"{'plorvik':>8}{'mpl':>6}{'gnuplot':>8}{'limit':>6}|{'':>8}")
    print(header)
    print(sub)
    print("-" * len(sub))
    for (n, order), results in table.items():
        r_frame, r_repaint = ratio(results, "frame"), ratio(results, "repaint")
        limit = (24 * n + 100e6) / 2**20
        print(f"{n:>9} {order:<9}|"
              f"{figure(results['plorvik'], 'frame'):>8}{figure(results['matplotlib'], 'frame'):>8}"
              f"{figure(results['gnuplot'], 'frame'):>9}{(f'{r_frame:.2f}' if r_frame else '-'):>7}|"
              f"{figure(results['plorvik'], 'repaint'):>8}{figure(results['matplotlib'], 'repaint'):>8}"
              f"{figure(results['gnuplot'], 'repaint'):>9}{(f'{r_repaint:.2f}' if r_repaint else '-'):>7}|"
              f"{figure(results['plorvik'], 'memory', 1 / 1024, 0):>8}"
              f"{figure(results['matplotlib'], 'memory', 1 / 1024, 0):>6}"
              f"{figure(results['gnuplot'], 'memory', 1 / 1024, 0):>8}{limit:>6.0f}|"
              f"{figure(results['plorvik'], 'escape', 1000, 0):>8}")

    print()
    print("CPU seconds from launch to the settled first frame, the program's processes / the X "
          "server (frame_watch's grabs included)")
    print(f"{'N':>9} {'order':<9}|" + "".join(f"{name:>18}" for name in NAMES))
    for (n, order), results in table.items():
        cells = []
        for name in NAMES:
            own, server = median_of(results[name], "cpu"), median_of(results[name], "xcpu")
            cells.append(f"{own:.2f} / {server:.2f}" if own is not None else "-")
        print(f"{n:>9} {order:<9}|" + "".join(f"{c:>18}" for c in cells))

    print()
    print("Targets, as figures (met / MISSED):")
    for (n, order), results in table.items():
        p = results["plorvik"]
        lines = []
        for key, word in (("frame", "first frame"), ("repaint", "repaint")):
            r = ratio(results, key)
            if r is None:
                mine = median_of(p, key)
                lines.append(f"{word}: {'no peer figure' if mine is not None else 'plorvik has none, MISSED'}")
            else:
                lines.append(f"{word} {r:.2f}x {'met' if r <= 0.5 else 'MISSED'}")
        if n >= 10**7 and order == "shuffled":
            f = median_of(p, "frame")
            lines.append(f"first frame within 10 s: {'met' if f is not None and f <= 10 else 'MISSED'}")
        mem = median_of(p, "memory")
        limit_kb = (24 * n + 100e6) / 1024
        if mem is not None:
            lines.append(f"memory {mem / 1024:.0f}/{limit_kb / 1024:.0f} MiB {'met' if mem <= limit_kb else 'MISSED'}")
        esc = [r.get("escape") for r in p]
        if any(r.get("escape_problem") for r in p):
            lines.append(f"Escape MISSED ({problem_of(p, 'escape')})")
        elif esc and all(e is None for e in esc):
            lines.append("Escape not measured (no graph)")
        elif esc:
            worst = max(e for e in esc if e is not None)
            lines.append(f"Escape worst {worst * 1000:.0f} ms {'met' if worst <= 0.1 else 'MISSED'}")
        print(f"  {n:>9} {order:<9} " + "; ".join(lines))
    problems = []
    for (n, order), results in table.items():
        for name in NAMES:
            for r in results[name]:
                for key in ("frame_problem", "repaint_problem", "escape_problem"):
                    if r.get(key):
                        problems.append(f"{n} {order} {name}: {key.split('_')[0]}: {r[key]}")
    for text in dict.fromkeys(problems):
        print(f"Problem: {text}")
    for note in notes:
        print(f"Note: {note}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max-n", type=float, default=1e5, help="largest N, a power of 10 (default 1e5)")
    parser.add_argument("--min-n", type=float, default=1e3, help="smallest N (default 1e3)")
    parser.add_argument("--orders", default="sorted,shuffled", help="sorted, shuffled or both (default)")
    parser.add_argument("--reps", type=int, default=3, help="timed repetitions of each case (default 3)")
    parser.add_argument("--only", help="contenders to run, comma-separated (plorvik,matplotlib,gnuplot)")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds a first frame, a repaint or an Escape may take (default 120)")
    parser.add_argument("--quiet", type=float, default=0.5,
                        help="seconds of no change and no work before a picture is final (default 0.5)")
    parser.add_argument("--cache", default=os.path.join(ltf.HELPERS, "scale-data"),
                        help="where the data files are kept between runs")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sizes = []
    n = int(round(args.min_n))
    while n <= int(round(args.max_n)):
        sizes.append(n)
        n *= 10
    orders = [o for o in args.orders.split(",") if o]
    only = set(args.only.split(",")) if args.only else set(NAMES)

    notes = [f"load average at start {load_average()}"]
    os.makedirs(args.cache, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="plorvik-scale-")
    table = {}
    try:
        with XSession() as session:
            park_pointer(session)
            x = xdisplay.Display(session.display)
            # One untimed launch fills the disk cache, matplotlib's font cache and GTK's
            # cached GL visuals on the new display.
            raw, text = data_files(args.cache, 100, "sorted")
            for name, argv, title in contenders(workdir, raw, text):
                if name in only:
                    run_once(session, x, name, argv, title, argparse.Namespace(timeout=60, quiet=0.3), workdir)
            for n in sizes:
                for order in orders:
                    print(f"N = {n} {order} (load average {load_average()}): data ...", flush=True)
                    raw, text = data_files(args.cache, n, order)
                    field = [c for c in contenders(workdir, raw, text) if c[0] in only]
                    results = {name: [] for name in NAMES}
                    for rep in range(args.reps):
                        shift = rep % len(field)
                        for name, argv, title in field[shift:] + field[:shift]:
                            started = time.monotonic()
                            r = run_once(session, x, name, argv, title, args, workdir)
                            results[name].append(r)
                            shown = ", ".join(f"{k} {v:.3f}" if isinstance(v, float) else f"{k} {v}"
                                              for k, v in r.items())
                            print(f"  rep {rep + 1}/{args.reps} {name}: {shown} "
                                  f"({time.monotonic() - started:.1f} s)", flush=True)
                    table[(n, order)] = results
            x.close()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
        notes.append(f"load average at end {load_average()} ({os.cpu_count()} CPUs)")
        if table:
            report(table, notes, args.reps)


if __name__ == "__main__":
    main()
