# SPDX-License-Identifier: MIT
"""What plorvik touches outside itself during a run, seen by strace: it writes or creates
no file and opens no internet socket; its one socket is the X server's Unix socket."""
import os
import re
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from popup_case import show  # noqa: E402
from xsession import XSession, finish  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")

# Files the toolkit may write, as a pattern on the path, each with its reason. None so far:
# with Debian's font caches current, fontconfig and GTK only read.
ALLOWED_WRITES = {}

CALL = re.compile(r"^(?P<pid>\d+) +(?P<name>\w+)\((?P<args>.*)\) += (?P<result>.*)$")
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
# Calls that change the file system whatever their flags.
CHANGES = {"creat", "mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir",
           "link", "linkat", "symlink", "symlinkat", "truncate", "chmod", "fchmodat", "chown", "fchownat",
           "lchown", "mknod", "mknodat", "utime", "utimes", "utimensat", "futimesat", "setxattr", "lsetxattr",
           "removexattr", "lremovexattr"}


def first_path(args):
    match = re.search(r'"((?:[^"\\]|\\.)*)"', args)
    return match.group(1) if match else args


UNFINISHED = " <unfinished ...>"
RESUMED = re.compile(r"^(?P<pid>\d+) +<\.\.\. \w+ resumed>(?P<rest>.*)$")


def joined_calls(lines):
    """strace's lines, each call on one: a call that another thread's call interrupted in the
    log is written as "PID name(args <unfinished ...>" and later "PID <... name resumed>rest"."""
    pending = {}
    for line in lines:
        line = line.rstrip("\n")
        if line.endswith(UNFINISHED):
            pid = line.split(" ", 1)[0]
            pending[pid] = line[:-len(UNFINISHED)]
            continue
        resumed = RESUMED.match(line)
        if resumed and resumed["pid"] in pending:
            yield pending.pop(resumed["pid"]) + resumed["rest"]
        else:
            yield line


class OutsideTest(unittest.TestCase):
    def test_writes_no_file_and_opens_no_internet_socket(self):
        home = tempfile.mkdtemp(prefix="plorvik-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        log = os.path.join(home, "..", os.path.basename(home) + ".strace")
        self.addCleanup(lambda: os.path.exists(log) and os.remove(log))
        # A home of its own, so that any cache or settings file the toolkit made would show.
        env = {"HOME": home, "XDG_CACHE_HOME": "", "XDG_CONFIG_HOME": "", "XDG_DATA_HOME": ""}
        with XSession() as x:
            proc, window, _ = show(self, x, ["strace", "-f", "-qq", "-s", "256", "-e", "trace=%file,%network", "-o", log,
                                             PLORVIK], env=env, window_timeout=60, frame_timeout=20)
            x.key(window, "Escape")
            status, err = finish(proc, timeout=30)
        self.assertEqual((status, err), (0, ""))

        writes, sockets, calls = [], [], 0
        with open(log) as f:
            for line in joined_calls(f):
                call = CALL.match(line)
                if not call:
                    continue
                calls += 1
                name, args = call["name"], call["args"]
                if name in ("open", "openat", "openat2") and WRITE_FLAGS.search(args) or name in CHANGES:
                    path = first_path(args)
                    if not any(re.search(pattern, path) for pattern in ALLOWED_WRITES):
                        writes.append(f"{name}({args}) = {call['result']}")
                elif name in ("socket", "socketpair"):
                    sockets.append(args.split(",")[0])
                    if not args.startswith("AF_UNIX"):
                        writes.append(f"{name}({args}) = {call['result']}")
                elif name in ("connect", "bind", "sendto", "sendmsg") and re.search(r"AF_INET6?\b", args):
                    writes.append(f"{name}({args}) = {call['result']}")
        self.assertGreater(calls, 100, "strace saw too little: was it tracing plorvik?")
        self.assertIn("AF_UNIX", sockets, "no X connection seen")
        self.assertEqual(writes, [], "files written or internet sockets opened")
        print(f"{calls} file and network calls seen; sockets: {sockets}")

    def test_a_catalogue_planted_beside_a_copy_of_the_program_is_not_read(self):
        # A copy of plorvik in a folder of anyone's, with a German catalogue beside it, in the
        # folder above, and where an installed tree has it but in a folder any user may
        # write to: malformed, its string table claimed far past its end.
        folder = tempfile.mkdtemp(prefix="plorvik-planted-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        program = os.path.join(folder, "bin", "plorvik")
        os.makedirs(os.path.dirname(program))
        shutil.copy2(PLORVIK, program)
        planted = []
        for place in ("bin/locale", "locale", "share/locale"):
            mo = os.path.join(folder, place, "de", "LC_MESSAGES", "plorvik.mo")
            os.makedirs(os.path.dirname(mo))
            with open(mo, "wb") as f:
                f.write(struct.pack("<7I", 0x950412DE, 0, 0x7FFFFFFF, 28, 0x7FFFFFF0, 0, 0) + b"\xff" * 16)
            planted.append(mo)
        os.chmod(os.path.join(folder, "share"), 0o777)
        log = folder + ".strace"
        self.addCleanup(lambda: os.path.exists(log) and os.remove(log))
        with XSession() as x:
            proc, window, _ = show(self, x, ["strace", "-f", "-qq", "-s", "256", "-e", "trace=openat", "-o", log, program],
                                   env={"LC_ALL": "de_DE.UTF-8", "LANGUAGE": "de"}, window_timeout=60, frame_timeout=20)
            x.key(window, "Escape")
            status, err = finish(proc, timeout=30)
        self.assertEqual((status, err), (0, ""))
        with open(log) as f:
            opened = [first_path(call["args"]) for call in map(CALL.match, joined_calls(f)) if call]
        looked_up = [path for path in opened if path.endswith("/de/LC_MESSAGES/plorvik.mo")]
        self.assertTrue(looked_up, "gettext never looked for a German catalogue: was the run in German?")
        self.assertEqual([path for path in looked_up if os.path.realpath(path).startswith(os.path.realpath(folder))], [],
                         f"a planted catalogue was opened; looked up: {looked_up}")
        print(f"German catalogue looked up at {looked_up}")


if __name__ == "__main__":
    unittest.main()
