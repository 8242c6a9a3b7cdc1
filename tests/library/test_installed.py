# SPDX-License-Identifier: MIT
"""`cmake --install` of this build into a temporary prefix, then the examples built
against it as their users build them, through find_package(plorvik) and through
pkg-config, each run on a virtual display: two pop-ups, dismissed with Escape, exit 0; and
the installed program and library, in a prefix other than the configured one, speak German
from the catalogues installed beside them."""
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["PLORVIK_E2E"])
from examples_case import TITLES, show_and_dismiss  # noqa: E402
from xsession import XSession, wait_for  # noqa: E402

BUILD = os.environ["PLORVIK_BUILD"]
EXAMPLES = os.environ["PLORVIK_EXAMPLES"]
CMAKE = os.environ["PLORVIK_CMAKE"]


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{argv} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


class InstalledTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="plorvik-installed-")
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        run([CMAKE, "--install", BUILD, "--prefix", cls.prefix])
        cls.libdir = os.path.dirname(glob.glob(os.path.join(cls.prefix, "lib*", "**", "libplorvik.so.1"),
                                               recursive=True)[0])
        cls.x = XSession().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.x.__exit__(None, None, None)
        cls.tmp.cleanup()

    def show_and_dismiss(self, program):
        show_and_dismiss(self, self.x, [program], TITLES[os.path.basename(program)],
                         env={"LD_LIBRARY_PATH": self.libdir})

    def test_installs_in_the_standard_places(self):
        libdir = os.path.relpath(self.libdir, self.prefix)
        for path in ("include/plorvik/graph_popup.h", "include/plorvik/graph_popup.hpp",
                     f"{libdir}/libplorvik.so.1.0.0", f"{libdir}/libplorvik.a",
                     f"{libdir}/cmake/plorvik/plorvikConfig.cmake", f"{libdir}/pkgconfig/plorvik.pc"):
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        self.assertEqual(os.readlink(os.path.join(self.libdir, "libplorvik.so")), "libplorvik.so.1")
        self.assertEqual(os.readlink(os.path.join(self.libdir, "libplorvik.so.1")), "libplorvik.so.1.0.0")

    def test_the_installed_tree_finds_its_catalogues_where_it_was_put(self):
        libdir = os.path.relpath(self.libdir, self.prefix)
        for language in ("de", "es", "fr", "it", "nl"):
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, f"share/locale/{language}/LC_MESSAGES/plorvik.mo")))
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.libdir, "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "plorvik"], env=env).split()
        example = os.path.join(self.tmp.name, "language-build", "oscillation")
        os.makedirs(os.path.dirname(example), exist_ok=True)
        run(["cc", os.path.join(EXAMPLES, "oscillation.c"), *flags, "-lm", "-o", example])
        german = {"LD_LIBRARY_PATH": self.libdir, "LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8", "LANGUAGE": ""}
        for program, titles in ((os.path.join(self.prefix, "bin", "plorvik"), ["y tegen x"]),
                                (example, list(TITLES["oscillation"]))):
            with self.subTest(program=os.path.relpath(program, self.tmp.name), libdir=libdir):
                proc = self.x.start([program], env=german)
                try:
                    window = self.x.find_window(titles[0], proc=proc)
                    wait_for(lambda: self.x.geometry(window)[2] > 100, 10, "the window was never sized")
                    self.x.key(window, "ctrl+s")
                    dialog = self.x.find_window("Diagramm speichern", timeout=15, proc=proc)
                    time.sleep(0.5)  # as a person would: the chooser is still loading its folder
                    self.x.key(dialog, "Escape")
                    wait_for(lambda: not self.x.windows("Diagramm speichern"), 10, "the save dialog stayed up")
                    for title in titles:
                        window = self.x.find_window(title, proc=proc)
                        self.x.key(window, "Escape")
                        wait_for(lambda: not self.x.windows(title), 10, f"{title!r} stayed up")
                    _, err = proc.communicate(timeout=10)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                self.assertEqual((proc.returncode, err), (0, ""))

    def test_examples_through_find_package(self):
        build = os.path.join(self.tmp.name, "cmake-build")
        run([CMAKE, "-S", EXAMPLES, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={self.prefix}"])
        run([CMAKE, "--build", build])
        for program in ("oscillation", "spectrum"):
            self.show_and_dismiss(os.path.join(build, program))

    def test_examples_through_pkg_config(self):
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.libdir, "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "plorvik"], env=env).split()
        out = os.path.join(self.tmp.name, "pkg-config-build")
        os.makedirs(out, exist_ok=True)
        run(["cc", "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", os.path.join(EXAMPLES, "oscillation.c"),
             *flags, "-lm", "-o", os.path.join(out, "oscillation")])
        run(["c++", "-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Werror", os.path.join(EXAMPLES, "spectrum.cpp"),
             *flags, "-o", os.path.join(out, "spectrum")])
        for program in ("oscillation", "spectrum"):
            self.show_and_dismiss(os.path.join(out, program))


if __name__ == "__main__":
    unittest.main()
