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
import sys

sys.path.insert(0, os.path.dirname(__file__))
from wine_case import WINE, WineCase  # noqa: E402

MSI = os.environ.get("PLORVIK_MSI", "build/windows/plorvik-1.0.0-win64.msi")
VERSION = os.environ.get("PLORVIK_VERSION", "1.0.0")
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"  # in HKLM
INSTALLED_EXE = r"C:\Program Files\plorvik\plorvik.exe"


class WindowsInstallerTest(WineCase):
    def command(self, *args):
        return [WINE, INSTALLED_EXE, *args]

    def program_folder(self):
        return os.path.join(self.prefix, "drive_c", "Program Files", "plorvik")

    def shortcuts(self):
        # The common Start menu and each user's, and no wider: a prefix's user folders link
        # to the home folder, which a recursive search of drive_c would walk without end.
        drive = os.path.join(self.prefix, "drive_c")
        menus = [os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu")]
        menus += glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming", "Microsoft", "Windows", "Start Menu"))
        return [os.path.join(folder, name) for menu in menus
                for folder, _, names in os.walk(menu) for name in names if name == "plorvik.lnk"]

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
