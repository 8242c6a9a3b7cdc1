# SPDX-License-Identifier: MIT
"""plorvik's .msi under wine, as a Windows user meets it: installed quietly with msiexec,
found in Program Files, the Start menu and Apps & features, started from where it was
installed to show the graph and end with status 0, then uninstalled quietly, leaving nothing
behind. One fresh wine prefix, of the build's architecture, serves the whole file.

wine's msi puts the Start-menu shortcut in the user's Start menu even for a per-machine
install (Windows puts it in the common one), so the shortcut is looked for in both.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from popup_case import PopupCase  # noqa: E402
from xsession import XSession  # noqa: E402

MSI = os.environ.get("PLORVIK_MSI", "build/windows/plorvik-1.0.0-win64.msi")
VERSION = os.environ.get("PLORVIK_VERSION", "1.0.0")
WINEARCH = os.environ.get("PLORVIK_WINEARCH", "win64")
WINE = os.environ.get("PLORVIK_WINE", "wine")  # the loader for WINEARCH, as in test_windows_popup
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"  # in HKLM
INSTALLED_EXE = r"C:\Program Files\plorvik\plorvik.exe"


class WindowsInstallerTest(PopupCase):
    window_timeout = 60
    frame_timeout = 15
    exit_timeout = 30

    @classmethod
    def setUpClass(cls):
        cls.x = XSession().__enter__()
        cls.shots = tempfile.mkdtemp(prefix="plorvik-msi-shots-")
        cls.prefix = tempfile.mkdtemp(prefix="plorvik-msi-")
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
    def wine(cls, argv, timeout=120, check=True):
        result = subprocess.run(argv, env=dict(cls.x.env, **cls.wine_env), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    def command(self, *args):
        return [WINE, INSTALLED_EXE, *args]

    def launch(self, *args, env=None, popen=None):
        return super().launch(*args, env=dict(self.wine_env, **(env or {})), popen=popen)

    def program_folder(self):
        return os.path.join(self.prefix, "drive_c", "Program Files", "plorvik")

    def shortcuts(self):
        return glob.glob(os.path.join(self.prefix, "drive_c", "**", "Start Menu", "**", "plorvik.lnk"),
                         recursive=True)

    def uninstall_entries(self):
        """{subkey: {value: data}} of the Apps & features entries that name plorvik, read from
        the prefix's saved HKLM (system.reg; wineserver -w has written it): wine's reg.exe
        prints nothing to a pipe."""
        entries, key = {}, None
        with open(os.path.join(self.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    name = line[1:line.index("]")].replace("\\\\", "\\")
                    key = name if name.lower().startswith(UNINSTALL_KEY.lower() + "\\") else None
                elif key and line.startswith('"') and '"="' in line:
                    value, _, data = line.strip().partition("=")
                    entries.setdefault(key, {})[value.strip('"')] = data.strip('"')
        return {k: v for k, v in entries.items() if v.get("DisplayName") == "plorvik"}

    def test_installs_runs_and_uninstalls_cleanly(self):
        self.assertTrue(os.path.exists(MSI), f"no {MSI}: run cpack in the build folder")
        self.wine([WINE, "msiexec", "/i", MSI, "/qn"])
        self.wine(["wineserver", "-w"])

        self.assertEqual(sorted(os.listdir(self.program_folder())), ["LICENSE.txt", "README.txt", "plorvik.exe"])
        shortcuts = self.shortcuts()
        self.assertEqual(len(shortcuts), 1, f"Start-menu shortcuts: {shortcuts}")
        with open(shortcuts[0], "rb") as f:
            link = f.read()
        # A shell link's strings are UTF-16: the target, and the icon the installer keeps.
        self.assertIn("plorvik.exe".encode("utf-16-le"), link)
        self.assertIn("plorvik.ico".encode("utf-16-le"), link)

        entries = self.uninstall_entries()
        self.assertEqual(len(entries), 1, f"Apps & features entries: {entries}")
        entry = next(iter(entries.values()))
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("Publisher"), "the plorvik developers")
        self.assertIn("MIT License", entry.get("Comments", ""))

        proc, window = self.launch()
        self.shot(window, "installed")
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

        self.wine([WINE, "msiexec", "/x", MSI, "/qn"])
        self.wine(["wineserver", "-w"])
        self.assertFalse(os.path.exists(self.program_folder()), "Program Files\\plorvik is still there")
        self.assertEqual(self.shortcuts(), [])
        self.assertEqual(self.uninstall_entries(), {})


if __name__ == "__main__":
    import unittest
    unittest.main()
