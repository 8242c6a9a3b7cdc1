# SPDX-License-Identifier: MIT
"""A base for the end-to-end tests of plorvik.exe under wine: one virtual display and one
fresh wine prefix for a whole test class (wineboot takes a while), of the build's own
architecture, and launches that run in that prefix.
"""
import os
import shutil
import subprocess
import tempfile
import time

from popup_case import PopupCase
from xsession import XSession

# The prefix's architecture, named whatever the caller's environment says: the build's
# own (win32 for the 32-bit program), which CTest passes on.
WINEARCH = os.environ.get("PLORVIK_WINEARCH", "win64")
# The wine loader for the build's architecture, from CTest. Debian's `wine` starts a 64-bit
# program through the 32-bit loader once wine32 is installed, and that loses the status of
# a process that Xlib ends.
WINE = os.environ.get("PLORVIK_WINE", "wine")


class WineCase(PopupCase):
    # wine can take its time over a first start in a prefix, and over its frames.
    window_timeout = 60
    frame_timeout = 15
    exit_timeout = 30
    dialog_timeout = 30
    screen = "1280x1024x24"  # the virtual display's size and depth

    @classmethod
    def setUpClass(cls):
        cls.x = XSession(size=cls.screen).__enter__()
        cls.shots = tempfile.mkdtemp(prefix="plorvik-wine-shots-")
        cls.prefix = tempfile.mkdtemp(prefix="plorvik-wine-")
        cls.wine_env = {"WINEPREFIX": cls.prefix, "WINEARCH": WINEARCH, "WINELOADER": WINE,
                        "WINEDEBUG": "-all",
                        "WINEDLLOVERRIDES": "winemenubuilder.exe=d"}
        try:
            cls.wine(["wineboot", "--init"], timeout=240)
            cls.wine(["wineserver", "-w"], timeout=120)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=dict(cls.x.env, **cls.wine_env), capture_output=True)
        subprocess.run(["wineserver", "-w"], env=dict(cls.x.env, **cls.wine_env), capture_output=True)
        cls.x.__exit__(None, None, None)
        shutil.rmtree(cls.prefix, ignore_errors=True)

    @classmethod
    def wine(cls, argv, timeout=120):
        """Runs a command in the prefix; a failure raises, naming it and what it said."""
        result = subprocess.run(argv, env=dict(cls.x.env, **cls.wine_env), capture_output=True, text=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"{argv} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    def launch(self, *args, env=None, popen=None):
        return super().launch(*args, env=dict(self.wine_env, **(env or {})), popen=popen)

    def save_through_dialog(self, window, path):
        """Ctrl+S, and the host path `path` typed into wine's save dialog and accepted."""
        self.x.key(window, "ctrl+s")
        dialog = self.x.find_window("Save the graph", timeout=30)
        time.sleep(1)
        # wine maps the host's / to drive Z:.
        # The proposed name selected whole (Home, then Shift+End) and typed over.
        self.x.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "--clearmodifiers", "Home", "shift+End"])
        self.x.run(["xdotool", "type", "--delay", "20", "Z:" + path.replace("/", "\\")])
        self.x.run(["xdotool", "key", "Return"])
