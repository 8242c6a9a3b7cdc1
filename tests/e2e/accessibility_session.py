# SPDX-License-Identifier: MIT
"""A screen reader's view of plorvik on a virtual X display: a private D-Bus session bus
with at-spi-bus-launcher on it, and a test case whose programs start on that bus with
their accessibility bridge on (xsession turns it off) and are found there by process id."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from popup_case import SessionCase  # noqa: E402
from xsession import stop, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """A private D-Bus session bus with the AT-SPI bus launcher on it, for one X display."""

    def __init__(self, xsession):
        self.x = xsession
        self.procs = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        # Each in a process group of its own, so that what they start goes with them.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
        self.procs.append(bus)
        self.address = bus.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon printed no address")
        self.env = dict(self.x.env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.env.pop("NO_AT_BRIDGE", None)
        launcher = subprocess.Popen([BUS_LAUNCHER], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(launcher)
        # Asked before the launcher owns its name, the bus would start a second one.
        wait_for(lambda: "true" in self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"),
                 10, "at-spi-bus-launcher did not take its name on the session bus")
        wait_for(lambda: "unix:" in self.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"),
                 10, "at-spi-bus-launcher did not put up its bus")

    def call(self, dest, path, method, *args):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={dest}", path, method, *args],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout

    def __exit__(self, *exc):
        # The launcher takes its accessibility bus and registry down with it.
        stop(reversed(self.procs))
        for proc in self.procs:
            try:
                os.killpg(proc.pid, 9)  # whatever of its own group outlived it
            except (ProcessLookupError, PermissionError):
                pass
            if proc.stdout:
                proc.stdout.close()


class AccessibleCase(SessionCase):
    """One X session and one accessibility bus for the whole class; libatspi in this
    process reads the same bus."""
    SHOTS = "plorvik-accessible-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.bus = AccessibilityBus(cls.x).__enter__()
        except BaseException:
            super().tearDownClass()
            raise
        # libatspi finds the accessibility bus through this process's environment.
        cls.saved_env = {k: os.environ.get(k) for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        os.environ.update(DISPLAY=cls.x.display, DBUS_SESSION_BUS_ADDRESS=cls.bus.address)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        cls.Atspi, cls.GLib = Atspi, GLib

    @classmethod
    def tearDownClass(cls):
        cls.bus.__exit__(None, None, None)
        super().tearDownClass()
        for key, value in cls.saved_env.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value

    def command(self, *args):
        return [PLORVIK, *args]

    def pump(self):
        """Lets libatspi take in the events that keep its view of the tree up to date."""
        context = self.GLib.MainContext.default()
        while context.iteration(False):
            pass

    def application(self, proc):
        """The accessible application of `proc`, told apart from others by its process id."""
        def found():
            self.pump()
            desktop = self.Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == proc.pid:
                    return app
            return None
        return wait_for(found, 10, "plorvik did not show up on the accessibility bus")
