# SPDX-License-Identifier: MIT
"""The library as a Debian 12 user gets it. libplorvik1 and libplorvik-dev are built as a
packager builds them (preset deb), then installed with `apt-get install ./libplorvik1_*.deb
./libplorvik-dev_*.deb` into a fresh, minimal Debian 12 root (mmdebstrap --variant=apt) that
holds nothing else but a compiler, cmake, make and pkg-config: apt has to find everything
else they need from their Depends alone, Recommends left out. There, against the installed
files and with no other file of ours than examples/, the C and the C++ example are built
through find_package(plorvik) and through `cc ... $(pkg-config --cflags --libs plorvik)`,
and each is run on this session's virtual display (its X socket bound into the root): both
pop-ups show their curve, are dismissed with Escape, and the program exits 0.

Runs as root, in mount and PID namespaces of its own (unshare, from CMake; its mounts made
private here, since unshare cannot do it in a chroot, where / is no mount point): the root lives
on a tmpfs mounted only there, so the root, its mounts and its processes are gone when the
test ends, however it ends. Packages the machine has downloaded before are read through an
overlay on /var/cache/apt/archives, which nothing in the root can write to."""
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["PLORVIK_E2E"])
from examples_case import TITLES, show_and_dismiss  # noqa: E402
from xsession import XSession  # noqa: E402

SOURCE = os.environ["PLORVIK_SOURCE"]
EXAMPLES = os.path.join(SOURCE, "examples")
CMAKE = os.environ["PLORVIK_CMAKE"]
CPACK = os.environ["PLORVIK_CPACK"]
SUITE = "bookworm"
# What the root has besides the packages under test: what their users build with.
TOOLS = ["gcc", "g++", "libc6-dev", "cmake", "make", "pkg-config"]
PACKAGES = ("libplorvik1", "libplorvik-dev")
HOST_ARCHIVES = "/var/cache/apt/archives"
ROOT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{shlex.join(argv)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def apt_sources():
    """This machine's apt sources, as apt reads them, so that the root uses the same mirror."""
    sources = []
    if os.path.isfile("/etc/apt/sources.list"):
        with open("/etc/apt/sources.list") as listing:
            if any(line.strip().startswith("deb") for line in listing):
                sources.append("/etc/apt/sources.list")
    sources += sorted(glob.glob("/etc/apt/sources.list.d/*.list") + glob.glob("/etc/apt/sources.list.d/*.sources"))
    if not sources:
        raise RuntimeError("no apt sources in /etc/apt")
    return sources


def build_packages(build, out):
    """The two library packages, built as the deb preset builds them. Returns their paths."""
    run([CMAKE, "-S", SOURCE, "--preset", "deb", "-B", build])
    run([CMAKE, "--build", build, "--parallel", os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")])
    run([CPACK, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = [glob.glob(os.path.join(out, f"{package}_*.deb")) for package in PACKAGES]
    if any(len(found) != 1 for found in debs):
        raise RuntimeError(f"cpack made {sorted(os.listdir(out))}, should make one each of {PACKAGES}")
    return [found[0] for found in debs]


def make_root(space, debs):
    """A fresh Debian 12 root in `space` with the tools, and the packages installed there by
    apt from the packages' own files. Returns its path."""
    root = os.path.join(space, "root")
    upper, work = os.path.join(space, "archives"), os.path.join(space, "archives-work")
    for folder in (root, upper, work):
        os.mkdir(folder)
    q = shlex.quote
    # The machine's downloaded packages under the root's own: apt takes a cached file of the
    # name and size it wants in place of downloading it. apt's partial downloads and lock
    # stay the machine's: the root gets empty ones of its own.
    cache = ('mkdir -p "$1/var/cache/apt/archives" && '
             f'mount -t overlay overlay -o lowerdir={q(HOST_ARCHIVES)},upperdir={q(upper)},workdir={q(work)} '
             '"$1/var/cache/apt/archives" && '
             'rm -rf "$1/var/cache/apt/archives/partial" "$1/var/cache/apt/archives/lock" && '
             'mkdir -m 700 "$1/var/cache/apt/archives/partial"')
    names = " ".join(f"./{q(os.path.basename(deb))}" for deb in debs)
    install = ('chroot "$1" /usr/bin/env -i DEBIAN_FRONTEND=noninteractive PATH=' + ROOT_PATH +
               f' sh -c "cd /tmp/packages && apt-get install -y -q --no-install-recommends {names}"')
    run(["mmdebstrap", "--mode=root", "--variant=apt", "--quiet", f"--include={','.join(TOOLS)}",
         f"--setup-hook={cache}", "--skip=essential/unlink",
         '--customize-hook=mkdir "$1/tmp/packages"',
         f"--customize-hook=cp {' '.join(q(deb) for deb in debs)} \"$1/tmp/packages/\"",
         f"--customize-hook={install}",
         '--customize-hook=rm -r "$1/tmp/packages"',
         '--customize-hook=umount "$1/var/cache/apt/archives"',
         SUITE, root, *apt_sources()])
    return root


def keep_mounts_here():
    """Makes every mount in this namespace private, so that no mount made here shows outside
    it. In a chroot, as in CI, / is no mount point and its propagation cannot be changed: the
    chroot's own namespace is private there (.ci/run enters it through unshare --mount)."""
    if subprocess.run(["mountpoint", "-q", "/"]).returncode == 0:
        run(["mount", "--make-rprivate", "/"])


class DebianRootTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        timings = []
        started = time.monotonic()

        def timed(stage):
            nonlocal started
            timings.append(f"{stage} {time.monotonic() - started:.0f} s")
            started = time.monotonic()
        cls.addClassCleanup(lambda: print("debian root: " + ", ".join(timings), file=sys.stderr))

        keep_mounts_here()
        # Everything the test makes, on a tmpfs mounted in this namespace only: the root's
        # files and every mount below go with it, also when the test is killed.
        space = tempfile.mkdtemp(prefix="plorvik-debian-root-")
        cls.addClassCleanup(os.rmdir, space)
        run(["mount", "-t", "tmpfs", "-o", "mode=755", "tmpfs", space])
        cls.addClassCleanup(lambda: run(["umount", "--recursive", "--lazy", space]))
        debs = build_packages(os.path.join(space, "build"), os.path.join(space, "packages"))
        timed("packages")
        cls.root = make_root(space, debs)
        timed("root")

        shutil.copytree(EXAMPLES, os.path.join(cls.root, "root", "examples"))
        run(["mount", "-t", "proc", "proc", os.path.join(cls.root, "proc")])
        cls.x = XSession().__enter__()
        cls.addClassCleanup(lambda: cls.x.__exit__(None, None, None))
        # The session's X server, by its socket in the root's /tmp.
        os.makedirs(os.path.join(cls.root, "tmp", ".X11-unix"), exist_ok=True)
        run(["mount", "--bind", "/tmp/.X11-unix", os.path.join(cls.root, "tmp", ".X11-unix")])
        cls.addClassCleanup(lambda: timed("examples"))

    def in_root(self, script):
        """Runs a shell script in the root, as root, with a bare environment; returns its stdout."""
        return run(["chroot", self.root, "/usr/bin/env", "-i", f"PATH={ROOT_PATH}", "HOME=/root", "LANG=C.UTF-8",
                    "sh", "-euc", script])

    def show_and_dismiss(self, program):
        show_and_dismiss(self, self.x, ["chroot", self.root, "/usr/bin/env", "-i", f"DISPLAY={self.x.display}",
                                        "HOME=/root", "LANG=C.UTF-8", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory",
                                        program],
                         TITLES[os.path.basename(program)])

    def test_apt_installed_both_packages_and_every_library_they_link(self):
        status = self.in_root("dpkg-query -W -f '${Package} ${Status}\\n' " + " ".join(PACKAGES))
        self.assertEqual(sorted(status.splitlines()), sorted(f"{p} install ok installed" for p in PACKAGES))
        linked = self.in_root("ldd /usr/lib/$(gcc -print-multiarch)/libplorvik.so.1")
        self.assertNotIn("not found", linked)
        self.assertIn("libgtk-3.so.0", linked)

    def test_examples_through_find_package(self):
        self.in_root("cmake -S /root/examples -B /root/cmake-build && cmake --build /root/cmake-build")
        for program in ("oscillation", "spectrum"):
            with self.subTest(program=program):
                self.show_and_dismiss(f"/root/cmake-build/{program}")

    def test_examples_through_pkg_config(self):
        warnings = "-Wall -Wextra -Wpedantic -Werror"
        self.in_root("mkdir -p /root/pkg-config-build && cd /root/pkg-config-build && "
                     f"cc -std=c99 {warnings} /root/examples/oscillation.c $(pkg-config --cflags --libs plorvik) "
                     "-lm -o oscillation && "
                     f"c++ -std=c++20 {warnings} /root/examples/spectrum.cpp $(pkg-config --cflags --libs plorvik) "
                     "-o spectrum")
        for program in ("oscillation", "spectrum"):
            with self.subTest(program=program):
                self.show_and_dismiss(f"/root/pkg-config-build/{program}")


if __name__ == "__main__":
    unittest.main()
