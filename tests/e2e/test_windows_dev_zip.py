# SPDX-License-Identifier: MIT
"""The developer zip as a Windows programmer uses it: built by its target, unpacked into a
folder of its own, the C example compiled with mingw-w64's gcc by the read-me's two link
lines (the static library, plorvik.dll) and by pkg-config, and run under wine: two pop-ups,
each with its curve, dismissed with Escape, exit status 0. plorvik.dll is signed and has a
version block of its own."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import graph_image
from wine_case import WINE, WineCase
from xsession import wait_for

BUILD = os.environ["PLORVIK_BUILD"]
CMAKE = os.environ["PLORVIK_CMAKE"]
VERSION = os.environ["PLORVIK_VERSION"]
NAME = f"plorvik-dev-{VERSION}-{os.environ['PLORVIK_PACKAGE_SYSTEM']}"
# The build's test certificate, which signed plorvik.dll; empty when a real one did.
CERTIFICATE = os.environ.get("PLORVIK_TEST_CERTIFICATE", "")
TRIPLET = os.environ["PLORVIK_MINGW_TRIPLET"]
# What a program built from the zip may import: Windows' own DLLs, never the tool chain's.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "dwmapi.dll", "gdi32.dll", "gdiplus.dll", "kernel32.dll",
               "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll"}


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{argv} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def decays(image):
    """The damped oscillation: its curve reaches far higher in the left fifth of its width
    than in the right fifth."""
    points = graph_image.curve_pixels(image)
    if len(points) < 100:
        return False
    xs = [x for x, _ in points]
    left, right = min(xs), max(xs)
    span = right - left
    if span < image.size[0] / 2:
        return False
    top_left = min(y for x, y in points if x < left + span / 5)
    top_right = min(y for x, y in points if x > right - span / 5)
    return top_right - top_left > image.size[1] / 4


def spirals(image):
    """The phase portrait: a curve over most of the plot, both ways."""
    points = graph_image.curve_pixels(image)
    if len(points) < 100:
        return False
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return max(xs) - min(xs) > image.size[0] / 2 and max(ys) - min(ys) > image.size[1] / 2


class DeveloperZipTest(WineCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="plorvik-dev-zip-")
        run([CMAKE, "--build", BUILD, "--target", "plorvik_dev_zip"])
        with zipfile.ZipFile(os.path.join(BUILD, NAME + ".zip")) as archive:
            cls.names = set(archive.namelist())
            archive.extractall(cls.tmp.name)
        cls.root = os.path.join(cls.tmp.name, NAME)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.tmp.cleanup()

    def link_line(self, compiler):
        """The read-me's command that builds the example with `compiler`, as a list of arguments."""
        with open(os.path.join(self.root, "README.txt"), newline="") as readme:
            text = readme.read()
        self.assertNotIn("\n", text.replace("\r\n", ""), "README.txt has Windows' line ends")
        lines = [line.strip() for line in text.splitlines() if line.strip().startswith(f"{compiler} examples/")]
        self.assertEqual(len(lines), 1, text)
        return shlex.split(lines[0])

    def compile(self, argv, exe, dlls=frozenset()):
        # The example is C99 and must compile without a warning against the zip's header.
        run([argv[0], "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *argv[1:], "-o", exe], cwd=self.root)
        imports = {line.split(":", 1)[1].strip().lower()
                for line in run([f"{TRIPLET}-objdump", "-p", exe]).splitlines() if "DLL Name:" in line}
        self.assertLessEqual(imports, SYSTEM_DLLS | dlls, f"{exe} imports DLLs that Windows does not have")
        self.assertLessEqual(dlls, imports)

    def exports(self, dll):
        table = run([f"{TRIPLET}-objdump", "-p", dll]).split("[Ordinal/Name Pointer] Table", 1)[1]
        return re.findall(r"^\s+\[\s*\d+\] (\S+)$", table.split("\n\n", 1)[0], re.M)

    def show_and_dismiss(self, exe):
        proc = self.x.start([WINE, exe], env=self.wine_env)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        for title, shown in (("Damped oscillation", decays), ("Phase portrait", spirals)):
            window = self.x.find_window(title, timeout=self.window_timeout, proc=proc)
            path = os.path.join(self.shots, title.replace(" ", "-") + ".png")
            wait_for(lambda: shown(graph_image.load(self.x.screenshot(window, path))), self.frame_timeout,
                     f"{title!r} never showed its curve ({path})")
            self.x.key(window, "Escape")
            wait_for(lambda: not self.x.windows(title), 10, f"{title!r} stayed up after Escape")
        out, err = proc.communicate(timeout=self.exit_timeout)
        self.assertEqual((proc.returncode, out.replace("\r\n", "\n")), (0, "statuses 0 0\n"), err)

    def test_holds_headers_libraries_pkg_config_file_readme_and_licence(self):
        for path in ("include/plorvik/graph_popup.h", "include/plorvik/graph_popup.hpp", "lib/libplorvik.a",
                     "bin/plorvik.dll", "lib/libplorvik.dll.a",
                     "lib/pkgconfig/plorvik.pc", "examples/oscillation.c", "README.txt", "LICENSE.txt"):
            self.assertIn(f"{NAME}/{path}", self.names)
        # The library is the pop-up alone: no start-up of ours that takes over main.
        symbols = run([f"{TRIPLET}-nm", "-g", os.path.join(self.root, "lib", "libplorvik.a")])
        self.assertRegex(symbols, r"(?m) T _?XYGraphPopup$")
        self.assertNotIn("__real_main", symbols)
        self.assertNotIn("__wrap_main", symbols)

    def test_example_built_by_the_readme_line_runs_under_wine(self):
        exe = os.path.join(self.tmp.name, "oscillation.exe")
        self.compile(self.link_line(f"{TRIPLET}-gcc-posix"), exe)
        self.show_and_dismiss(exe)

    def test_example_linked_with_the_dll_runs_under_wine(self):
        dll = os.path.join(self.root, "bin", "plorvik.dll")
        self.assertEqual(self.exports(dll), ["XYGraphPopup"])
        imports = {line.split(":", 1)[1].strip().lower()
                   for line in run([f"{TRIPLET}-objdump", "-p", dll]).splitlines() if "DLL Name:" in line}
        self.assertLessEqual(imports, SYSTEM_DLLS, "plorvik.dll imports DLLs that Windows does not have")
        folder = os.path.join(self.tmp.name, "with-dll")
        os.makedirs(folder)
        exe = os.path.join(folder, "oscillation.exe")
        self.compile(self.link_line(f"{TRIPLET}-gcc"), exe, dlls={"plorvik.dll"})
        shutil.copy(dll, folder)
        self.show_and_dismiss(exe)

    def test_dll_is_signed_and_names_itself_and_its_version(self):
        import pefile
        dll = os.path.join(self.root, "bin", "plorvik.dll")
        verify = ["osslsigncode", "verify", "-in", dll] + (["-CAfile", CERTIFICATE] if CERTIFICATE else [])
        result = subprocess.run(verify, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, f"plorvik.dll does not verify:\n{result.stdout}{result.stderr}")
        pe = pefile.PE(dll)
        (fixed,) = pe.VS_FIXEDFILEINFO
        numbers = [int(n) for n in VERSION.split(".")] + [0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS),
                         ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]) * 2)
        self.assertEqual(fixed.FileType, 2, "VFT_DLL")
        strings = {}
        for info in pe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        self.assertEqual({k: strings.get(k) for k in ("FileDescription", "FileVersion", "ProductVersion",
                                                       "OriginalFilename", "CompanyName")},
                         {"FileDescription": "plorvik run-time library", "FileVersion": VERSION,
                          "ProductVersion": VERSION, "OriginalFilename": "plorvik.dll",
                          "CompanyName": "plorvik developers"})

    def test_example_built_through_pkg_config_links_the_same(self):
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.root, "lib", "pkgconfig"), PKG_CONFIG_LIBDIR="")
        flags = shlex.split(run(["pkg-config", "--static", "--cflags", "--libs", "plorvik"], env=env))
        self.compile([f"{TRIPLET}-gcc-posix", "examples/oscillation.c", "-static", *flags],
                     os.path.join(self.tmp.name, "oscillation-pc.exe"))


if __name__ == "__main__":
    unittest.main()
