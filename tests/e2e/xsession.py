# SPDX-License-Identifier: MIT
"""A virtual X display with a window manager, and the few things a person does there:
find a window by its title, look at it, press keys, close it, and see how the program ended.

Used by the end-to-end tests, the benchmark and the README's run command.
"""
import contextlib
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time


class XSession:
    """Xvfb on a free display number (-displayfd) with openbox managing its windows."""

    def __init__(self, size="1024x768x24", window_manager=True):
        self.size = size
        self.window_manager = window_manager
        self.procs = []
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
             "-screen", "0", self.size],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        # Whatever runs here keeps what it writes (recent files, settings, caches) in a home
        # of its own, removed with the session.
        self.home = tempfile.mkdtemp(prefix="plorvik-home-")
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                        **isolated_home(self.home))
        # In English, whatever the desktop's language, unless a test asks for another (LC_ALL);
        # the numbers and the rest of the locale stay the caller's.
        for name in ("LC_ALL", "LANGUAGE"):
            self.env.pop(name, None)
        self.env["LC_MESSAGES"] = "C.UTF-8"
        self.env.pop("WAYLAND_DISPLAY", None)
        if self.window_manager:
            self.config_home = tempfile.mkdtemp(prefix="plorvik-wm-")
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(self.env, XDG_CONFIG_HOME=self.config_home),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            wait_for(lambda: self._wm_running(), 10, "openbox did not take the display")
        return self

    def _wm_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def __exit__(self, *exc):
        stop(reversed(self.procs))
        shutil.rmtree(self.home, ignore_errors=True)
        if self.window_manager:
            shutil.rmtree(self.config_home, ignore_errors=True)

    def kill_server(self):
        """Kills the X server outright, as when a display goes away."""
        self.procs[0].send_signal(signal.SIGKILL)
        self.procs[0].wait()

    def run(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed: {result.stderr.strip()}")
        return result.stdout

    def start(self, argv, env=None, **kwargs):
        """Starts a program on this display; stdout and stderr are captured."""
        return subprocess.Popen(argv, env=dict(self.env, **(env or {})), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, **kwargs)

    def windows(self, title):
        """Visible windows whose title is exactly `title`."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], check=False)
        return [int(w) for w in out.split()]

    def find_window(self, title, timeout=20, proc=None):
        def found():
            if proc is not None and proc.poll() is not None:
                raise RuntimeError(f"the program ended ({proc.returncode}) before its window showed")
            return self.windows(title)
        try:
            return wait_for(found, timeout, f"no window titled {title!r} appeared")[0]
        except TimeoutError as e:
            raise TimeoutError(f"{e} in {timeout} s; {self.describe(proc)}") from None

    def describe(self, proc):
        """What the display shows and, for a program still running, what each of its threads
        waits in: for a failure's message, to tell a slow start from one that hangs."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "."], check=False)
        names = [self.run(["xdotool", "getwindowname", w], check=False).strip() for w in out.split()]
        said = f"windows shown: {[n for n in names if n]}"
        if proc is None or proc.poll() is not None:
            return said
        threads = []
        for task in sorted(glob.glob(f"/proc/{proc.pid}/task/*")):
            try:
                with open(os.path.join(task, "comm")) as f, open(os.path.join(task, "wchan")) as g:
                    threads.append(f"{f.read().strip()}: {g.read().strip() or 'running'}")
            except OSError:
                pass
        return f"{said}; the program's threads wait in: {threads}"

    def geometry(self, window):
        """(x, y, width, height) of a window's contents, from xwininfo."""
        out = self.run(["xwininfo", "-id", str(window)])
        fields = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name]).strip()

    def screenshot(self, window, path):
        """Saves what the window shows as a PNG and returns the path."""
        self.run(["import", "-window", str(window), path])
        return path

    def key(self, window, key):
        """Presses and releases `key` in the window, as a person at the keyboard would."""
        self.run(["xdotool", "windowactivate", "--sync", str(window), "key", "--clearmodifiers", key])
        self.run(["xdotool", "keyup", key], check=False)

    def close(self, window):
        """Asks the window manager to close the window, as its close button does."""
        self.run(["wmctrl", "-i", "-c", hex(window)])

    def click(self, window, x, y, button=1):
        """Clicks at (x, y) inside the window."""
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", str(button)])


def stop(procs):
    """Terminates each process still running, and kills any that does not end within 5 s."""
    for proc in procs:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def isolated_home(home):
    """HOME and the XDG folders under `home`, for a program that must not touch the user's."""
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_STATE_HOME": os.path.join(home, ".local/state")}


def wait_for(condition, timeout, message, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(message)
        time.sleep(interval)


def finish(proc, timeout=10):
    """Waits for the program to end; returns (exit status, stderr)."""
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise
    return proc.returncode, err


@contextlib.contextmanager
def session(**kwargs):
    with XSession(**kwargs) as s:
        yield s
