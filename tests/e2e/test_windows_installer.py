# SPDX-License-Identifier: MIT
"""plorvik's .msi and setup program under wine, as a Windows user meets them: installed
quietly (msiexec, setup /S), found in Program Files, the Start menu and Apps & features,
started from where it was installed to show the graph and end with status 0, then
uninstalled quietly, leaving nothing behind. A rebuilt installer of the same version
replaces the installed build, leaving one entry. The 64- and 32-bit products installed side
by side are two entries a user can tell apart, and removing either leaves the other's
Start-menu shortcut starting the program. The setup program greets the user in their
language, installs for everyone or for the user alone (HKCU and the user's own folder,
no administrator's), and its uninstaller is signed. The next patch release, configured with
-DPLORVIK_VERSION by resources_windows_upgrade_packages, goes into the folder the user chose
for this one, and this one then refuses to replace it.
Each class has one fresh wine prefix, of the build's architecture.

The rebuilt installer, and the other architecture's (its .wxs, with this build's program in
it), are made by cpack in the test's own folder, from the build.

wine's msi puts the Start-menu shortcut in the user's Start menu even for a per-machine
install (Windows puts it in the common one), so shortcuts are looked for in both.
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from wine_case import WINE, WINEARCH, WineCase  # noqa: E402
from xsession import wait_for  # noqa: E402

MSI = os.environ.get("PLORVIK_MSI", "build/windows/plorvik-1.0.0-win64.msi")
VERSION = os.environ.get("PLORVIK_VERSION", "1.0.0")
BUILD = os.environ.get("PLORVIK_BUILD", "build/windows")
CPACK = os.environ.get("PLORVIK_CPACK", "cpack")
PLATFORM = os.environ.get("PLORVIK_MSI_PLATFORM", "x64")
SETUP = os.environ.get("PLORVIK_SETUP", "build/windows/plorvik-1.0.0-win64-setup.exe")
# The next patch release's installers, and the certificate the build signs with.
NEXT_VERSION = os.environ.get("PLORVIK_NEXT_VERSION", "1.0.1")
UPGRADE_BUILD = os.environ.get("PLORVIK_UPGRADE_BUILD", "build/windows/upgrade-1.0.1")
CERTIFICATE = os.environ.get("PLORVIK_TEST_CERTIFICATE", "")
# Apps & features' entries, in HKLM: a 32-bit product's in 64-bit Windows under Wow6432Node.
UNINSTALL_KEYS = (r"Software\Microsoft\Windows\CurrentVersion\Uninstall",
                  r"Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall")
PUBLISHER = "plorvik developers"
# By platform: what a user sees the product called, and where it goes: a 32-bit program's
# Program Files is "Program Files (x86)" on 64-bit Windows.
X86_FILES = "Program Files (x86)" if WINEARCH == "win64" else "Program Files"
PRODUCTS = {
    "x64": ("plorvik (64-bit)", r"C:\Program Files\plorvik", "Program Files"),
    "x86": ("plorvik (32-bit)", f"C:\\{X86_FILES}\\plorvik", X86_FILES),
}


def link_target(path):
    """(target, working folder) of a shell link, from its LinkInfo's local base path and its
    WORKING_DIR string ([MS-SHLLINK] 2.1-2.4)."""
    with open(path, "rb") as f:
        data = f.read()
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset, target, folder = 0x4C, None, None
    if flags & 0x01:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & 0x02:  # HasLinkInfo
        size, _, _, _, base = struct.unpack_from("<IIIII", data, offset)
        target = data[offset + base:data.index(b"\0", offset + base)].decode("latin-1")
        offset += size
    for bit in (0x04, 0x08, 0x10):  # HasName, HasRelativePath, HasWorkingDir
        if flags & bit:
            (count,) = struct.unpack_from("<H", data, offset)
            if bit == 0x10:
                folder = data[offset + 2:offset + 2 + 2 * count].decode("utf-16-le").rstrip("\0")  # wine counts its NUL
            offset += 2 + 2 * count
    return target, folder


def product_code(msi):
    properties = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True,
                                text=True).stdout
    return next(line.split("\t")[1].strip() for line in properties.splitlines()
                if line.startswith("ProductCode\t"))


def repack(folder, **variables):
    """The build's installer made again by cpack into `folder`, with CPack variables set
    over the build's own: in a configuration file that reads the build's first, as cpack's
    -D is overridden by what that file sets."""
    os.makedirs(folder)
    config = os.path.join(folder, "CPackConfig.cmake")
    with open(config, "w") as f:
        f.write(f'include("{os.path.abspath(BUILD)}/CPackConfig.cmake")\nset(CPACK_GENERATOR External)\n'
                'set(CPACK_PLORVIK_INSTALLERS msi)\n')
        f.writelines(f'set({name} "{value}")\n' for name, value in variables.items())
    subprocess.run([CPACK, "--config", config, "-B", folder], cwd=BUILD, check=True, capture_output=True, timeout=120)
    made = glob.glob(os.path.join(folder, "*.msi"))
    assert len(made) == 1, f"cpack made {made} in {folder}"
    return made[0]


class InstallerCase(WineCase):
    installed_exe = PRODUCTS[PLATFORM][1] + r"\plorvik.exe"
    program = None  # the command line launch() starts; None: the installed plorvik.exe

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.packages = tempfile.mkdtemp(prefix="plorvik-msi-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.packages, ignore_errors=True)
        super().tearDownClass()

    def command(self, *args):
        return [*(self.program or [WINE, self.installed_exe]), *args]

    def msiexec(self, *args):
        self.wine([WINE, "msiexec", *args, "/qn"])
        self.wine(["wineserver", "-w"])

    def program_folder(self, platform=PLATFORM):
        return os.path.join(self.prefix, "drive_c", PRODUCTS[platform][2], "plorvik")

    def shortcuts(self):
        """{file name: path} of the plorvik shortcuts in the common Start menu and each
        user's, and no wider: a prefix's user folders link to the home folder, which a
        recursive search of drive_c would walk without end."""
        drive = os.path.join(self.prefix, "drive_c")
        menus = [os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu")]
        menus += glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming", "Microsoft", "Windows", "Start Menu"))
        found = {}
        for menu in menus:
            for folder, _, names in os.walk(menu):
                for name in names:
                    if name.startswith("plorvik"):
                        self.assertNotIn(name, found, f"{name} in two Start menus")
                        found[name] = os.path.join(folder, name)
        return found

    def uninstall_entries(self, hive="system.reg"):
        """{subkey: {value: data}} of the Apps & features entries that name plorvik, read from
        the prefix's saved HKLM (system.reg; wineserver -w has written it) or HKCU (user.reg):
        wine's reg.exe prints nothing to a pipe. A DWORD's data is its number."""
        entries, key = {}, None
        with open(os.path.join(self.prefix, hive), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    name = line[1:line.index("]")].replace("\\\\", "\\")
                    key = name if any(name.lower().startswith(k.lower() + "\\") for k in UNINSTALL_KEYS) else None
                elif key and line.startswith('"') and '"="' in line:
                    value, _, data = line.strip().partition("=")
                    entries.setdefault(key, {})[value.strip('"')] = re.sub(r"\\(.)", r"\1", data[1:-1])
                elif key and line.startswith('"') and '"=dword:' in line:
                    value, _, data = line.strip().partition("=dword:")
                    entries.setdefault(key, {})[value.strip('"')] = int(data, 16)
        return {k: v for k, v in entries.items() if v.get("DisplayName", "").startswith("plorvik")}

    def entry_names(self):
        return sorted(entry.get("DisplayName") for entry in self.uninstall_entries().values())

    def run_and_dismiss(self, name):
        proc, window = self.launch()
        self.shot(window, name)
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)

    def host_path(self, windows_path):
        """The prefix's file for a path on wine's C: drive."""
        drive, _, rest = windows_path.partition(":\\")
        self.assertEqual(drive.upper(), "C", windows_path)
        return os.path.join(self.prefix, "drive_c", *rest.split("\\"))

    def run_setup(self, exe, *args):
        """A setup program or uninstaller run to its end, and whatever it started (an NSIS
        uninstaller runs from a copy of itself): its exit status."""
        result = subprocess.run([WINE, exe, *args], env=dict(self.x.env, **self.wine_env), capture_output=True,
                                timeout=180)
        self.wine(["wineserver", "-w"])
        return result.returncode

    def uninstall_quietly(self, entry):
        """The entry's QuietUninstallString, run as Apps & features would."""
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', entry["QuietUninstallString"]).groups()
        self.assertEqual(self.run_setup(program, *arguments.split()), 0, entry["QuietUninstallString"])

    def assert_program_version(self, path, version):
        import pefile
        info = pefile.PE(path, fast_load=False).VS_FIXEDFILEINFO[0]
        numbers = [info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16]
        self.assertEqual(".".join(map(str, numbers)), version, path)


class WindowsInstallerTest(InstallerCase):
    def test_installs_runs_and_uninstalls_cleanly(self):
        self.assertTrue(os.path.exists(MSI), f"no {MSI}: run cpack in the build folder")
        self.msiexec("/i", MSI)
        name, location, _ = PRODUCTS[PLATFORM]

        self.assertEqual(sorted(os.listdir(self.program_folder())), ["LICENSE.txt", "README.txt", "plorvik.exe"])
        shortcuts = self.shortcuts()
        self.assertEqual(list(shortcuts), [name + ".lnk"], "Start-menu shortcuts")
        with open(shortcuts[name + ".lnk"], "rb") as f:
            link = f.read()
        # A shell link's strings are UTF-16: the target, and the icon the installer keeps.
        self.assertIn("plorvik.exe".encode("utf-16-le"), link)
        self.assertIn("plorvik.ico".encode("utf-16-le"), link)

        entries = self.uninstall_entries()
        self.assertEqual(len(entries), 1, f"Apps & features entries: {entries}")
        entry = next(iter(entries.values()))
        self.assertEqual(entry.get("DisplayName"), name)
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("Publisher"), PUBLISHER)
        self.assertEqual(entry.get("InstallLocation", "").rstrip("\\"), location)
        self.assertIn("MIT License", entry.get("Comments", ""))
        self.assertRegex(entry.get("HelpLink", ""), r"^https://")
        # In KiB, as Apps & features reads it: the three files' sizes.
        size = sum(os.path.getsize(os.path.join(self.program_folder(), f)) for f in os.listdir(self.program_folder()))
        self.assertLessEqual(abs(entry.get("EstimatedSize", 0) - size / 1024), 4, f"{size} bytes installed")

        self.run_and_dismiss("installed")

        self.msiexec("/x", MSI)
        self.assertFalse(os.path.exists(self.program_folder()), f"{location} is still there")
        self.assertEqual(self.shortcuts(), {})
        self.assertEqual(self.uninstall_entries(), {})

    def test_a_rebuild_of_the_same_version_replaces_the_installed_one(self):
        rebuilt = repack(os.path.join(self.packages, "rebuilt"))
        self.assertNotEqual(product_code(rebuilt), product_code(MSI), "the rebuild is the same package")
        self.msiexec("/i", MSI)
        self.msiexec("/i", rebuilt)
        entries = self.uninstall_entries()
        self.assertEqual([key.rsplit("\\", 1)[1] for key in entries], [product_code(rebuilt)],
                         f"Apps & features entries after the rebuild: {entries}")
        self.assertEqual(list(self.shortcuts()), [PRODUCTS[PLATFORM][0] + ".lnk"])
        self.run_and_dismiss("rebuilt")

        self.msiexec("/x", rebuilt)
        self.assertEqual(self.uninstall_entries(), {})
        self.assertFalse(os.path.exists(self.program_folder()))


class BothArchitecturesTest(InstallerCase):
    """Only in a 64-bit prefix, where both products install."""

    def launch_shortcut(self, platform):
        """The program started as its Start-menu shortcut starts it. wine's `start` does not
        wait for a program it starts through a link, so the link is read and its target run."""
        name, location, _ = PRODUCTS[platform]
        target, folder = link_target(self.shortcuts()[name + ".lnk"])
        self.assertEqual((target, folder.rstrip("\\")), (location + r"\plorvik.exe", location))
        self.program = [WINE, target]
        try:
            self.run_and_dismiss(name.replace(" ", "-"))
        finally:
            self.program = None

    def test_either_removed_leaves_the_other_working(self):
        other = repack(os.path.join(self.packages, "x86"), CPACK_PLORVIK_MSI_PLATFORM="x86",
                       CPACK_PLORVIK_DISPLAY_NAME=PRODUCTS["x86"][0],
                       CPACK_PACKAGE_FILE_NAME=f"plorvik-{VERSION}-win32")
        self.assertEqual(subprocess.run(["msiinfo", "suminfo", other], capture_output=True, text=True).stdout.count(
            "Template: Intel;"), 1, f"{other} is not a 32-bit installer")
        msis = {"x64": MSI, "x86": other}
        names = {platform: PRODUCTS[platform][0] for platform in msis}
        for first, second in (("x64", "x86"), ("x86", "x64")):
            with self.subTest(removed=second):
                for platform in (first, second):
                    self.msiexec("/i", msis[platform])
                self.assertEqual(self.entry_names(), sorted(names.values()))
                self.assertEqual(sorted(self.shortcuts()), sorted(n + ".lnk" for n in names.values()))

                self.msiexec("/x", msis[second])
                self.assertEqual(self.entry_names(), [names[first]])
                self.assertEqual(list(self.shortcuts()), [names[first] + ".lnk"])
                self.assertFalse(os.path.exists(self.program_folder(second)))
                self.launch_shortcut(first)

                self.msiexec("/x", msis[first])
                self.assertEqual(self.uninstall_entries(), {})


def per_user_programs(prefix):
    """The prefix's user's %LOCALAPPDATA%\\Programs, as a Windows path and in the prefix."""
    (home,) = [h for h in glob.glob(os.path.join(prefix, "drive_c", "users", "*")) if not os.path.islink(h)
               and os.path.basename(h) != "Public"]
    user = os.path.basename(home)
    return f"C:\\users\\{user}\\AppData\\Local\\Programs", os.path.join(home, "AppData", "Local", "Programs")


class SetupProgramTest(InstallerCase):
    # For everyone (an administrator's, as wine's user is one) and for the user alone, who
    # needs none: by mode, the folder's name in Program Files or in the user's Programs,
    # and the hive of the Apps & features entry.
    PER_USER_NAME = "plorvik" if PLATFORM == "x64" else "plorvik (32-bit)"

    def test_welcome_page_in_the_users_language(self):
        self.assertTrue(os.path.exists(SETUP), f"no {SETUP}: run cpack in the build folder")
        name = PRODUCTS[PLATFORM][0]
        for locale, title in (("en_US.UTF-8", f"{name} Setup"), ("nl_NL.UTF-8", f"{name}-installatie"),
                              ("de_DE.UTF-8", f"Installation von {name}"), ("fr_FR.UTF-8", f"Installation de {name}")):
            with self.subTest(locale=locale):
                proc = self.x.start([WINE, SETUP], env=dict(self.wine_env, LANG=locale, LC_ALL=locale, LANGUAGE=""))
                self.procs.append(proc)
                # xdotool reads the title as a regular expression: the brackets literal.
                window = self.x.find_window(re.sub(r"([()])", r"\\\1", title), timeout=self.window_timeout, proc=proc)
                path = os.path.join(self.shots, f"welcome-{locale}.png")
                # The welcome page: MUI's picture down its left side, the text on white. The
                # window is mapped before its page is painted: the picture is waited for.
                def colours_on_the_left():
                    image = graph_image.load(self.x.screenshot(window, path))
                    width, height = image.size
                    left = image.crop((4, height // 4, min(150, width // 4), height // 2)).getcolors(1 << 16)
                    return len(left or [])
                try:
                    wait_for(lambda: colours_on_the_left() > 8, 15, "")
                except TimeoutError:
                    self.fail(f"no welcome picture in {path}")
                # Ended from outside: the page is what is tested, not leaving it. wineserver
                # -k ends what the setup started too (it says 1 once nothing is left).
                proc.kill()
                proc.communicate()
                subprocess.run(["wineserver", "-k"], env=dict(self.x.env, **self.wine_env), capture_output=True)
                self.wine(["wineserver", "-w"])

    def test_installs_for_everyone_or_the_user_alone_and_uninstalls_all_of_it(self):
        name, all_users_folder, _ = PRODUCTS[PLATFORM]
        user_programs, user_programs_host = per_user_programs(self.prefix)
        for mode, folder, hive, other_hive in (
                ("AllUsers", all_users_folder, "system.reg", "user.reg"),
                ("CurrentUser", f"{user_programs}\\{self.PER_USER_NAME}", "user.reg", "system.reg")):
            with self.subTest(mode=mode):
                self.assertEqual(self.run_setup(SETUP, "/S", f"/{mode}"), 0)
                files = self.host_path(folder)
                self.assertEqual(sorted(os.listdir(files)), ["LICENSE.txt", "README.txt", "plorvik.exe", "uninstall.exe"])
                shortcuts = self.shortcuts()
                self.assertEqual(list(shortcuts), [name + ".lnk"])
                common = os.path.join(self.prefix, "drive_c", "ProgramData") + os.sep
                self.assertEqual(shortcuts[name + ".lnk"].startswith(common), mode == "AllUsers", shortcuts)
                self.assertEqual(link_target(shortcuts[name + ".lnk"])[0].lower(), f"{folder}\\plorvik.exe".lower())

                self.assertEqual(self.uninstall_entries(other_hive), {})
                entries = self.uninstall_entries(hive)
                self.assertEqual(len(entries), 1, f"Apps & features entries: {entries}")
                # The program's own registry view: a 64-bit one's entry is not under Wow6432Node.
                self.assertTrue(next(iter(entries)).lower().startswith(UNINSTALL_KEYS[0].lower()), entries)
                entry = next(iter(entries.values()))
                for value, expected in (("DisplayName", name), ("DisplayVersion", VERSION), ("Publisher", PUBLISHER),
                                        ("InstallLocation", folder), ("DisplayIcon", f"{folder}\\uninstall.exe,0")):
                    self.assertEqual(str(entry.get(value, "")).lower(), expected.lower(), value)
                self.assertRegex(entry.get("HelpLink", ""), r"^https://")
                self.assertIn("MIT License", entry.get("Comments", ""))
                # In KiB, as Apps & features reads it: the four files' sizes.
                size = sum(os.path.getsize(os.path.join(files, f)) for f in os.listdir(files))
                self.assertLessEqual(abs(entry.get("EstimatedSize", 0) - size / 1024), 4, f"{size} bytes installed")

                uninstaller = os.path.join(files, "uninstall.exe")
                verify = ["osslsigncode", "verify", "-in", uninstaller] + (["-CAfile", CERTIFICATE] if CERTIFICATE else [])
                result = subprocess.run(verify, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, f"the uninstaller does not verify: {result.stdout}{result.stderr}")

                if mode == "CurrentUser":
                    self.installed_exe = f"{folder}\\plorvik.exe"
                    self.run_and_dismiss("per-user")
                self.uninstall_quietly(entry)
                self.assertFalse(os.path.exists(files), f"{folder} is still there: {os.listdir(files) if os.path.exists(files) else ''}")
                self.assertEqual(self.shortcuts(), {})
                self.assertEqual(self.uninstall_entries(hive), {})
        self.assertEqual(os.listdir(user_programs_host) if os.path.exists(user_programs_host) else [], [])


class UpgradeTest(InstallerCase):
    """The next patch release, from the build folder resources_windows_upgrade_packages made."""

    def test_goes_into_the_chosen_folder_and_is_not_replaced_by_this_one(self):
        chosen = r"C:\Tools\plorvik"
        system = "win64" if PLATFORM == "x64" else "win32"
        nxt = os.path.join(UPGRADE_BUILD, f"plorvik-{NEXT_VERSION}-{system}")
        for kind in ("msi", "setup"):
            with self.subTest(installer=kind):
                if kind == "msi":
                    def install(package, *where):
                        self.wine([WINE, "msiexec", "/i", package, *where, "/qn"])
                        self.wine(["wineserver", "-w"])
                    install(MSI, f"INSTALLDIR={chosen}")
                    install(nxt + ".msi")
                    with self.assertRaises(RuntimeError, msg="this version replaced the next"):
                        install(MSI)
                else:
                    self.assertEqual(self.run_setup(SETUP, "/S", f"/D={chosen}"), 0)
                    self.assertEqual(self.run_setup(nxt + "-setup.exe", "/S"), 0)
                    self.assertEqual(self.run_setup(SETUP, "/S"), 2, "this version replaced the next")
                self.wine(["wineserver", "-w"])
                self.assert_program_version(self.host_path(chosen + r"\plorvik.exe"), NEXT_VERSION)
                self.assertFalse(os.path.exists(self.program_folder()), f"a copy in {PRODUCTS[PLATFORM][1]}")
                entries = list(self.uninstall_entries().values())
                self.assertEqual([(e["DisplayVersion"], e["InstallLocation"].rstrip("\\")) for e in entries],
                                 [(NEXT_VERSION, chosen)])
                if kind == "msi":
                    self.wine([WINE, "msiexec", "/x", nxt + ".msi", "/qn"])
                    self.wine(["wineserver", "-w"])
                else:
                    self.uninstall_quietly(entries[0])
                self.assertFalse(os.path.exists(self.host_path(chosen)))
                self.assertEqual(self.uninstall_entries(), {})


if __name__ == "__main__":
    import unittest
    unittest.main()
