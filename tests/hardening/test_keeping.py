# SPDX-License-Identifier: MIT
"""What a copy or a save must not lose or spoil: a copy of ten million samples under a
memory limit, Escape while a copy is made and while it is pasted; saves over private
files, files of another owner, hard and symbolic links and the longest names; a signal
during a save; the recent files after a cancelled and a failed save; a line the caller
printed before the display went away; a hard link's names after a full disk or a kill
during the save; ACLs and extended attributes after a replace; names that lead to no file
refused with a message."""
import hashlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import graph_image  # noqa: E402
from accessibility_session import AccessibleCase  # noqa: E402
from clipboard_manager import request  # noqa: E402
from xsession import XSession, finish, wait_for  # noqa: E402

PLORVIK = os.environ.get("PLORVIK", "build/linux/plorvik")
EXTREME_POPUP = os.environ.get("EXTREME_POPUP", "build/linux/tests/hardening/extreme_popup")
TITLE = "y tegen x"
SAVE_TITLE = "Save the graph"
MESSAGE_TITLE = "Saving the graph"
TEN_MILLION = "ten million points"
# Address space in which ten million samples show, but their copy (its text, 283 MB, and
# the copy a paste takes of it) does not fit.
COPY_LIMIT_KB = 700_000
PNG_END = b"IEND\xaeB`\x82"
# Address space in which the copy of ten million samples is made (its making peaks at 1120 MB,
# and 830 MB stay with the text held) and pastes are served that take no copy of the text,
# but not two pastes that take one each.
PASTE_LIMIT_KB = 1_250_000
TEN_MILLION_LINES = 10_000_001
TEXT_TARGETS = ["UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "COMPOUND_TEXT", "TEXT"]


def tmpfs(test, size):
    """A tmpfs of `size` of the test's own, taken down after it."""
    if os.geteuid() != 0:
        test.skipTest("mounting a tmpfs needs root")
    where = tempfile.mkdtemp(prefix="plorvik-tmpfs-")
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", where], check=True)
    test.addCleanup(os.rmdir, where)
    test.addCleanup(subprocess.run, ["umount", "-l", where])
    return where


def fill(folder):
    """Fills the file system of `folder` to its last byte."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        while True:
            try:
                f.write(b"\0" * 4096)
            except OSError:
                break
        while True:
            try:
                f.write(b"\0")
            except OSError:
                return


def clipboard(x, target="TARGETS"):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=x.env,
                          capture_output=True, timeout=120).stdout


def reply_types(x, targets):
    """The type each of `targets` of the clipboard is answered with, by name, as a pasting
    program reads it from the property it asked for (None for a refusal)."""
    from Xlib import display
    d = display.Display(x.display)
    try:
        screen = d.screen()
        window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
        into = d.intern_atom("PLORVIK_TEST_PASTE")
        answers = {t: request(d, window, d.intern_atom("CLIPBOARD"), d.intern_atom(t), into) for t in targets}
        return {t: p and d.get_atom_name(p.property_type) for t, p in answers.items()}
    finally:
        d.close()


class Paste:
    """A pasting program's request for CLIPBOARD's `targets` (one request; MULTIPLE when
    more than one), on a connection of its own, into a property each; read with the ICCCM's
    INCR protocol as a long text comes. `start` only asks and, for an INCR reply, takes the
    first step (deletes the INCR property), as a requestor that then stops reading."""

    def __init__(self, x, targets):
        from Xlib import X, display
        self.X, self.d = X, display.Display(x.display)
        screen = self.d.screen()
        self.window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth, event_mask=X.PropertyChangeMask)
        atom = self.d.intern_atom
        self.targets = targets
        self.props = {atom(f"PLORVIK_TEST_PASTE_{i}"): t for i, t in enumerate(targets)}
        self.result = {}   # target -> [type name, sha256, length, pieces]
        self.pending = {}  # property -> target, for INCR transfers under way

    def close(self):
        self.d.close()

    def next_event(self, deadline):
        """The next event, or an AssertionError once `deadline` (time.monotonic) has passed:
        an owner that aborted answers nothing."""
        import select
        while not self.d.pending_events():
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.d.fileno()], [], [], left)[0]:
                raise AssertionError(f"no answer to the paste of {self.targets}")
        return self.d.next_event()

    def start(self):
        X, d, atom = self.X, self.d, self.d.intern_atom
        if len(self.targets) == 1:
            target, into = atom(self.targets[0]), next(iter(self.props))
        else:
            target, into = atom("MULTIPLE"), atom("PLORVIK_TEST_PAIRS")
            pairs = [a for p, t in self.props.items() for a in (atom(t), p)]
            self.window.change_property(into, atom("ATOM_PAIR"), 32, pairs)
        self.window.convert_selection(atom("CLIPBOARD"), target, into, X.CurrentTime)
        d.flush()
        deadline = time.monotonic() + 30
        while True:
            e = self.next_event(deadline)
            if e.type == X.SelectionNotify and e.target == target:
                break
        if e.property == X.NONE:
            raise AssertionError(f"{self.targets} refused")
        if len(self.targets) > 1:
            answered = self.window.get_full_property(into, X.AnyPropertyType).value
            if any(a == X.NONE for a in answered[1::2]):
                raise AssertionError(f"a target of {self.targets} refused: {list(answered)}")
        incr = atom("INCR")
        for p, t in self.props.items():
            r = self.window.get_property(p, X.AnyPropertyType, 0, 1 << 24, True)
            if r.property_type == incr:
                self.result[t] = [None, hashlib.sha256(), 0, 0]
                self.pending[p] = t
            else:
                self.result[t] = [d.get_atom_name(r.property_type), hashlib.sha256(bytes(r.value)), len(r.value), 1]
        d.flush()

    def takes_a_piece(self, within):
        """Takes (deletes) the piece waiting in the first transfer: whether another follows
        `within` seconds."""
        X, d = self.X, self.d
        into = next(iter(self.pending))
        d.sync()
        while d.pending_events():  # the news of the piece waiting, and older
            d.next_event()
        self.window.get_property(into, X.AnyPropertyType, 0, 1 << 24, True)
        d.flush()
        try:
            while True:
                e = self.next_event(time.monotonic() + within)
                if e.type == X.PropertyNotify and e.state == X.PropertyNewValue and e.atom == into:
                    return True
        except AssertionError:
            return False

    def read(self):
        """Reads the transfers under way to their end: {target: (type, sha256 hex, length,
        pieces)}."""
        X, d = self.X, self.d
        deadline = time.monotonic() + 60
        while self.pending:
            e = self.next_event(deadline)
            if e.type != X.PropertyNotify or e.state != X.PropertyNewValue or e.atom not in self.pending:
                continue
            r = self.window.get_property(e.atom, X.AnyPropertyType, 0, 1 << 24, True)
            d.flush()
            got = self.result[self.pending[e.atom]]
            if not r.value:
                del self.pending[e.atom]
                continue
            got[0] = d.get_atom_name(r.property_type)
            got[1].update(bytes(r.value))
            got[2] += len(r.value)
            got[3] += 1
        return {t: (kind, sha.hexdigest(), n, pieces) for t, (kind, sha, n, pieces) in self.result.items()}


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


class Session(unittest.TestCase):
    """A virtual display and a folder of the test's own."""
    maxDiff = None

    def setUp(self):
        self.x = XSession().__enter__()
        self.addCleanup(self.x.__exit__, None, None, None)
        self.dir = tempfile.mkdtemp(prefix="plorvik-keeping-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])
        self.shot = os.path.join(self.dir, "shot.png")

    def launch(self, argv, limit_kb=None, **kwargs):
        if limit_kb:
            argv = ["bash", "-c", f'ulimit -v {limit_kb}; exec "$0" "$@"', *argv]
        proc = self.x.start(argv, **kwargs)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        title = TITLE if argv[-1] == PLORVIK else "extreme"
        window = self.x.find_window(title, proc=proc, timeout=60)
        wait_for(lambda: graph_image.falls_left_to_right(graph_image.load(self.x.screenshot(window, self.shot))),
                 60, "the graph was never drawn")
        return proc, window

    def plot_band(self, window):
        """The middle of the plot, where a notice is written."""
        image = graph_image.load(self.x.screenshot(window, self.shot))
        w, h = image.size
        return image.crop((w // 4, h // 3, 3 * w // 4, h // 2)).tobytes()


class CopyUnderALimitTest(Session):
    """Run on its own: a sanitizer build cannot start under a limit on its address space."""

    def test_a_copy_that_does_not_fit_is_said_in_the_plot_and_the_popup_goes_on(self):
        proc, window = self.launch([EXTREME_POPUP, TEN_MILLION], limit_kb=COPY_LIMIT_KB)
        self.x.run(["xdotool", "mousemove", "0", "0"])
        time.sleep(0.3)
        before = self.plot_band(window)
        self.x.key(window, "ctrl+c")
        wait_for(lambda: self.plot_band(window) != before, 30, "the plot never said the copy failed")
        self.assertEqual(clipboard(self.x), b"", "something was put on the clipboard")
        # The notice goes with the next view.
        self.x.key(window, "ctrl+minus")
        wait_for(lambda: self.plot_band(window) != before, 30, "no new view")
        self.x.key(window, "ctrl+0")
        wait_for(lambda: self.plot_band(window) == before, 30, "the notice stayed on a new view")
        self.x.key(window, "Escape")
        status, err = finish(proc, 30)
        self.assertEqual((status, err), (0, "plorvik: cannot copy the data: out of memory\n"))


class PasteTest(Session):
    """Pastes of the copy of ten million samples (283 MB): each served from the one text,
    in pieces, none with a copy of its own. Run on its own, as CopyUnderALimitTest."""

    def copy_ten_million(self, limit_kb=None):
        proc, window = self.launch([EXTREME_POPUP, TEN_MILLION], limit_kb=limit_kb)
        self.x.key(window, "ctrl+c")
        wait_for(lambda: b"UTF8_STRING" in clipboard(self.x).split(), 60, "no copy offered")
        return proc, window

    def paste(self, targets):
        paste = Paste(self.x, targets)
        self.addCleanup(paste.close)
        paste.start()
        return paste

    def test_pastes_nobody_reads_hold_no_copy_of_the_text(self):
        proc, window = self.copy_ten_million()
        before = resident_kb(proc.pid)
        unread = [self.paste([t]) for t in ("UTF8_STRING", "text/plain", "STRING")]
        self.assertEqual([list(p.pending.values()) for p in unread], [["UTF8_STRING"], ["text/plain"], ["STRING"]],
                         "not answered in pieces")
        time.sleep(1)
        grown = resident_kb(proc.pid) - before
        # One copy of the text alone is 283 MB; three were 810.
        self.assertLess(grown, 400_000, f"resident memory grew by {grown} kB")
        # One that reads on gets its next piece; one that read nothing for 10 s is dropped.
        self.assertTrue(unread[0].takes_a_piece(5), "no next piece")
        time.sleep(11.5)
        self.assertFalse(unread[1].takes_a_piece(2), "a paste that stopped reading was still served")
        # The pop-up is not held up by them.
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc, 30), (0, ""))

    def test_pastes_at_once_under_a_limit_are_each_the_whole_text(self):
        for targets in (["UTF8_STRING"], ["COMPOUND_TEXT"]), (TEXT_TARGETS,):
            with self.subTest(pastes=targets):
                proc, window = self.copy_ten_million(limit_kb=PASTE_LIMIT_KB)
                pastes = [self.paste(t) for t in targets]
                got = {}
                for p in pastes:
                    got.update(p.read())
                types = {t: kind for t, (kind, _, _, _) in got.items()}
                self.assertEqual(types, {t: "STRING" if t == "TEXT" else t for t in got})
                self.assertEqual(len({(sha, n) for _, sha, n, _ in got.values()}), 1, got)
                self.assertTrue(all(pieces > 1 for _, _, _, pieces in got.values()), got)
                self.assertIsNone(proc.poll(), proc.poll() is not None and proc.communicate())
                # And what they read is the copy: the same as a paste read alone.
                whole = clipboard(self.x, "UTF8_STRING")
                self.assertEqual(whole.count(b"\n"), TEN_MILLION_LINES, whole[:40])
                self.assertTrue(whole.startswith(b"x\ty\n"), whole[:40])
                self.assertEqual(next(iter(got.values()))[1:3], (hashlib.sha256(whole).hexdigest(),
                                                                 len(whole)))
                del whole
                self.x.key(window, "Escape")
                self.assertEqual(finish(proc, 30), (0, ""))


class KeepingTest(Session):
    # -- copies --

    def test_escape_is_answered_while_a_copy_is_made_and_while_it_is_pasted(self):
        for when in ["making", "pasting COMPOUND_TEXT"]:
            with self.subTest(when=when):
                proc, window = self.launch([EXTREME_POPUP, TEN_MILLION])
                self.x.key(window, "ctrl+c")
                paste = None
                if when != "making":
                    wait_for(lambda: b"COMPOUND_TEXT" in clipboard(self.x).split(), 30, "no copy offered")
                    paste = subprocess.Popen(["xclip", "-o", "-selection", "clipboard", "-t", "COMPOUND_TEXT"],
                                             env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(0.3)
                self.x.key(window, "Escape")
                wait_for(lambda: not self.x.windows("extreme"), 10, "the pop-up stayed after Escape")
                status, err = finish(proc, 30)
                self.assertEqual((status, err), (0, ""))
                if paste:
                    paste.kill()
                    paste.wait()

    def test_a_copy_offers_the_forms_it_delivers_each_with_lf(self):
        proc, window = self.launch([PLORVIK])
        self.x.key(window, "ctrl+c")
        wait_for(lambda: clipboard(self.x), 10, "nothing on the clipboard")
        offered = set(clipboard(self.x).decode().split()) - {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS"}
        self.assertEqual(offered, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "COMPOUND_TEXT",
                                   "TEXT", "image/png"})
        utf8 = clipboard(self.x, "UTF8_STRING")
        self.assertTrue(utf8.startswith(b"x\ty\n0\t-0\n") and utf8.count(b"\n") == 101, utf8[:40])
        for target in sorted(offered - {"image/png"}):
            self.assertEqual(clipboard(self.x, target), utf8, target)
        self.assertTrue(clipboard(self.x, "image/png").startswith(b"\x89PNG"))
        # Each answered as the type asked for; TEXT leaves the type to the owner, and ASCII
        # is a STRING. A paste that checks the type drops any other.
        self.assertEqual(reply_types(self.x, sorted(offered)),
                         {"UTF8_STRING": "UTF8_STRING", "text/plain;charset=utf-8": "text/plain;charset=utf-8",
                          "text/plain": "text/plain", "STRING": "STRING", "COMPOUND_TEXT": "COMPOUND_TEXT",
                          "TEXT": "STRING", "image/png": "image/png"})
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))

    # -- saves --

    def fill_save_dialog(self, window, path):
        """Ctrl+S and the dialog as a person fills it in."""
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.run(["xdotool", "windowactivate", "--sync", str(chooser), "key", "--clearmodifiers", "ctrl+a"])
        self.x.run(["xdotool", "type", "--delay", "2", path])
        time.sleep(0.5)
        self.x.run(["xdotool", "key", "Return"])
        wait_for(lambda: not self.x.windows(SAVE_TITLE), 10, "the save dialog stayed")

    def save_as(self, window, path, answer=None):
        """The save dialog filled in; `answer` the key for our question."""
        self.fill_save_dialog(window, path)
        if answer:
            question = self.x.find_window(MESSAGE_TITLE, timeout=10)
            self.x.key(question, answer)
            wait_for(lambda: not self.x.windows(MESSAGE_TITLE), 10, "the question stayed")

    def test_saving_over_a_file_keeps_what_it_was(self):
        old = b"old picture"

        def plain(path, mode=0o600):
            with open(path, "wb") as f:
                f.write(old)
            os.chmod(path, mode)

        folder = os.path.join(self.dir, "saved")
        os.mkdir(folder)
        p = lambda name: os.path.join(folder, name)  # noqa: E731
        plain(p("private.png"))
        plain(p("theirs.png"), 0o664)
        os.chown(p("theirs.png"), 65534, 65534)
        plain(p("linked.png"), 0o644)
        os.link(p("linked.png"), p("other name.png"))
        plain(p("target.png"), 0o640)
        os.symlink("target.png", p("link.png"))
        os.symlink("made through a link.png", p("dangling.png"))
        longest = "n" * 251 + ".png"

        proc, window = self.launch([PLORVIK])
        for name in ["private.png", "theirs.png", "linked.png", "link.png", "dangling.png"]:
            self.save_as(window, p(name), answer="Return")
        self.save_as(window, p(longest))
        time.sleep(0.5)
        self.assertEqual(self.x.windows(MESSAGE_TITLE), [], "a save failed")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))

        def picture(path):
            with open(path, "rb") as f:
                return f.read().startswith(b"\x89PNG")

        st = lambda name: os.lstat(p(name))  # noqa: E731
        self.assertEqual(oct(st("private.png").st_mode & 0o777), oct(0o600))
        self.assertEqual((st("theirs.png").st_uid, st("theirs.png").st_gid, st("theirs.png").st_mode & 0o777),
                         (65534, 65534, 0o664))
        self.assertEqual(st("linked.png").st_ino, st("other name.png").st_ino, "the hard link was split")
        self.assertTrue(os.path.islink(p("link.png")) and os.path.islink(p("dangling.png")), "a link was replaced")
        self.assertEqual(oct(st("target.png").st_mode & 0o777), oct(0o640))
        for name in ["private.png", "theirs.png", "linked.png", "other name.png", "target.png",
                     "made through a link.png", longest]:
            self.assertTrue(picture(p(name)), f"{name} holds no picture")
        self.assertEqual(sorted(os.listdir(folder)), sorted(
            ["private.png", "theirs.png", "linked.png", "other name.png", "target.png", "link.png", "dangling.png",
             "made through a link.png", longest]), "a temporary file was left")

    def test_a_host_that_reaps_every_child_still_hears_how_an_in_place_save_went(self):
        """A hard link is written in place by a child process; with SIGCHLD ignored (as the
        program inherits it here) nobody can wait for that child, and the save must still be
        reported as it went: done, with the new picture under both names."""
        path, other = self.old_and_linked(self.dir, b"old picture")
        proc, window = self.launch([PLORVIK], preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
        self.save_as(window, path, answer="Return")
        time.sleep(0.5)
        self.assertEqual(self.x.windows(MESSAGE_TITLE), [], "the save was told as failed")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        content = self.assert_old_or_new(path, other, b"old picture")
        self.assertTrue(content.startswith(b"\x89PNG"), "the old bytes are still there")

    def old_and_linked(self, folder, old, name="graph.png"):
        path, other = os.path.join(folder, name), os.path.join(folder, "other name.png")
        with open(path, "wb") as f:
            f.write(old)
        os.link(path, other)
        return path, other

    def replace_and_dismiss_the_failure(self, window, path):
        """Saves over `path`, answering the question, and closes the message that follows."""
        self.fill_save_dialog(window, path)
        question = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.key(question, "Return")
        message = wait_for(lambda: [w for w in self.x.windows(MESSAGE_TITLE) if w != question], 10, "no message")[0]
        self.x.key(message, "Escape")
        wait_for(lambda: not self.x.windows(MESSAGE_TITLE), 10, "the message stayed")

    def assert_old_or_new(self, path, other, old):
        """Both names one file, holding `old` or a whole PNG, never anything between."""
        self.assertEqual(os.stat(path).st_ino, os.stat(other).st_ino, "the hard link was split")
        with open(path, "rb") as f:
            content = f.read()
        self.assertTrue(content == old or (content.startswith(b"\x89PNG") and content.endswith(PNG_END)),
                        f"{len(content)} bytes: {content[:16]!r}...{content[-16:]!r}")
        return content

    def test_a_full_disk_leaves_both_names_of_a_hard_link_the_old_file(self):
        """A picture larger than the old file's 8 kB, with no room for it: a writer in place
        that truncates first leaves a PNG cut at 8192 bytes."""
        old = bytes(range(256)) * 32
        folder = tmpfs(self, "1M")
        path, other = self.old_and_linked(folder, old)
        fill(folder)
        proc, window = self.launch([PLORVIK])
        self.replace_and_dismiss_the_failure(window, path)
        self.assertEqual(self.assert_old_or_new(path, other, old), old)
        # A single name on the full disk: the copy beside fails and goes.
        os.unlink(other)
        self.replace_and_dismiss_the_failure(window, path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(folder)), ["filler", "graph.png"])
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))

    def test_a_kill_during_a_save_leaves_both_names_of_a_hard_link_the_old_or_the_new_file(self):
        """SIGKILL the moment the file first changes (a writer that truncates first is caught
        with the file empty), and at moments from the answer to the question on. An SVG of
        a million samples in no order, so that the write takes a while."""
        old = bytes(range(256)) * 32
        for moment in ["first change", 0, 0.01, 0.05, 0.2]:
            with self.subTest(kill=moment):
                folder = tempfile.mkdtemp(dir=self.dir)
                path_svg, other = self.old_and_linked(folder, old, "graph.svg")
                proc, window = self.launch([EXTREME_POPUP, "a million points, shuffled"])
                self.fill_save_dialog(window, path_svg)
                question = self.x.find_window(MESSAGE_TITLE, timeout=10)
                before = os.stat(path_svg)
                self.x.run(["xdotool", "windowactivate", "--sync", str(question), "key", "Return"])
                if moment == "first change":
                    def changed():
                        now = os.stat(path_svg)
                        return (now.st_size, now.st_mtime_ns) != (before.st_size, before.st_mtime_ns)
                    wait_for(changed, 60, "the file never changed", interval=0)
                else:
                    time.sleep(moment)
                proc.kill()
                finish(proc)
                # The writer the save forked finishes what it began.
                time.sleep(2)
                self.assertEqual(os.stat(path_svg).st_ino, os.stat(other).st_ino, "the hard link was split")
                with open(path_svg, "rb") as f:
                    content = f.read()
                self.assertTrue(content == old or content.rstrip().endswith(b"</svg>"),
                                f"{len(content)} bytes: ...{content[-16:]!r}")
                # A copy of the old bytes is left only where the kill came before the write.
                names = sorted(os.listdir(folder))
                self.assertIn(names, [["graph.svg", "other name.png"], ["graph.svg", "graph.svg~", "other name.png"]])
                if "graph.svg~" in names:
                    with open(os.path.join(folder, "graph.svg~"), "rb") as f:
                        self.assertEqual(f.read(), old)

    def test_a_replace_keeps_the_acl_the_extended_attributes_and_the_mode(self):
        """Through a rename (one name) and in place (a hard link): getfacl and getfattr read
        the same after as before, and the group keeps its r-- under an ACL that lets
        another user write."""
        folder = os.path.join(self.dir, "attributes")
        os.mkdir(folder)
        cases = {"renamed.png": False, "linked.png": True}
        for name, linked in cases.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(b"old")
            os.chmod(path, 0o640)
            subprocess.run(["setfacl", "-m", "user:nobody:rw-", path], check=True)
            subprocess.run(["setfattr", "-n", "user.origin", "-v", "plorvik test", path], check=True)
            if linked:
                os.link(path, path + " link")

        def seen(path):
            acl = subprocess.run(["getfacl", "-c", "-p", path], capture_output=True, text=True, check=True).stdout
            attrs = subprocess.run(["getfattr", "-d", "-m", "-", "--absolute-names", path], capture_output=True,
                                   text=True, check=True).stdout
            return acl, attrs.splitlines()[1:], oct(os.stat(path).st_mode)

        before = {name: seen(os.path.join(folder, name)) for name in cases}
        self.assertIn("group::r--", before["renamed.png"][0])
        self.assertIn('user.origin="plorvik test"', before["renamed.png"][1])
        proc, window = self.launch([PLORVIK])
        for name in cases:
            self.save_as(window, os.path.join(folder, name), answer="Return")
        time.sleep(0.5)
        self.assertEqual(self.x.windows(MESSAGE_TITLE), [], "a save failed")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        for name, linked in cases.items():
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    self.assertTrue(f.read().endswith(PNG_END))
                self.assertEqual(seen(path), before[name])
                if linked:
                    self.assertEqual(os.stat(path).st_ino, os.stat(path + " link").st_ino)
        self.assertEqual(sorted(os.listdir(folder)), ["linked.png", "linked.png link", "renamed.png"])

    def test_a_document_of_a_series_in_no_order_holds_its_curve_sharp_enough_to_print(self):
        """A thousand samples in no order: their curve goes into a PDF as an image, which
        must hold 300 pixels an inch or more where the page places it (pdfimages -list)."""
        path = os.path.join(self.dir, "print.pdf")
        proc, window = self.launch([EXTREME_POPUP, "a thousand points, shuffled"])
        self.save_as(window, path)
        wait_for(lambda: os.path.exists(path), 20, f"{path} was not written")
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True, check=True,
                                timeout=60).stdout.splitlines()
        # page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        images = [line.split() for line in listed[2:] if line.strip()]
        self.assertTrue(images, f"no image in the PDF: {listed}")
        for image in images:
            with self.subTest(image=" ".join(image)):
                self.assertGreaterEqual(min(int(image[12]), int(image[13])), 300)
        # The raster covers the page at five device pixels a point: the whole picture.
        pages = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True, timeout=60).stdout
        width, height = (float(v) for v in re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+) pts", pages).groups())
        self.assertEqual((int(images[0][3]), int(images[0][4])), (round(5 * width), round(5 * height)))

    def test_a_signal_during_a_save_leaves_no_file_but_the_old_one(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                folder = tempfile.mkdtemp(dir=self.dir)
                path = os.path.join(folder, "old.svg")
                with open(path, "w") as f:
                    f.write("old")
                proc, window = self.launch([EXTREME_POPUP, "a million points, shuffled"])
                self.fill_save_dialog(window, path)
                question = self.x.find_window(MESSAGE_TITLE, timeout=10)
                self.x.run(["xdotool", "windowactivate", "--sync", str(question), "key", "Return"])
                # Signals every few milliseconds from the answer on, through the save.
                while proc.poll() is None:
                    proc.send_signal(sig)
                    time.sleep(0.003)
                finish(proc)
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual(os.listdir(folder), ["old.svg"])
                with open(path) as f:
                    content = f.read()
                self.assertTrue(content == "old" or content.rstrip().endswith("</svg>"), content[-40:])

    def test_one_sigterm_during_a_save_ends_the_program_once_the_file_is_in_place(self):
        """A single SIGTERM while the file is written: held, the save goes on to its end and
        the signal ends the program then, as it would have at once. strace stretches each
        fsync to 0.3 s, so that the signal surely comes while GIO's temporary file is
        there; a signal the save lost would leave the pop-up up."""
        folder = tempfile.mkdtemp(dir=self.dir)
        path = os.path.join(folder, "old.svg")
        with open(path, "w") as f:
            f.write("old")
        proc, window = self.launch([EXTREME_POPUP, "a million points, shuffled"])
        tracer = subprocess.Popen(["strace", "-p", str(proc.pid), "-o", "/dev/null", "-e", "trace=fsync",
                                   "-e", "inject=fsync:delay_enter=300000"], stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (tracer.poll() is None and (tracer.kill(), tracer.wait()), tracer.stderr.close()))
        self.assertIn("attached", tracer.stderr.readline())
        self.fill_save_dialog(window, path)
        question = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.run(["xdotool", "windowactivate", "--sync", str(question), "key", "Return"])
        temporary = lambda: [n for n in os.listdir(folder) if n != "old.svg"]  # noqa: E731
        wait_for(temporary, 60, "no temporary file was written", interval=0.005)
        proc.send_signal(signal.SIGTERM)
        wait_for(lambda: not temporary() or proc.poll() is not None, 10, "the save did not end", interval=0.005)
        saved = time.monotonic()
        try:
            proc.wait(timeout=1)
        except subprocess.TimeoutExpired:
            self.fail("the program went on for a second after the save: the SIGTERM held during it was lost")
        finish(proc)
        self.assertEqual((proc.returncode, os.listdir(folder)), (-signal.SIGTERM, ["old.svg"]))
        self.assertLess(time.monotonic() - saved, 1)
        with open(path) as f:
            content = f.read()
        self.assertTrue(content.startswith("<?xml") and content.rstrip().endswith("</svg>"), content[-40:])

    def test_a_cancelled_or_failed_save_adds_no_recent_file(self):
        recent = os.path.join(self.x.home, ".local/share/recently-used.xbel")
        os.makedirs(os.path.dirname(recent))
        with open(recent, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"\n      '
                    'xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"\n      '
                    'xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"\n>\n'
                    '<bookmark href="file:///kept/earlier.png" added="2024-01-01T00:00:00Z" '
                    'modified="2024-01-01T00:00:00Z" visited="2024-01-01T00:00:00Z">\n'
                    '  <info><metadata owner="http://freedesktop.org"><mime:mime-type type="image/png"/>'
                    '<bookmark:applications><bookmark:application name="other" exec="other" '
                    'modified="2024-01-01T00:00:00Z" count="1"/></bookmark:applications></metadata></info>\n'
                    '</bookmark>\n</xbel>\n')
        with open(recent, "rb") as f:
            before = f.read()
        proc, window = self.launch([PLORVIK])
        self.x.key(window, "ctrl+s")
        chooser = self.x.find_window(SAVE_TITLE, timeout=10)
        time.sleep(0.5)
        self.x.key(chooser, "Escape")
        wait_for(lambda: not self.x.windows(SAVE_TITLE), 10, "the save dialog stayed")
        self.save_as(window, "/proc/nope.png")
        message = self.x.find_window(MESSAGE_TITLE, timeout=10)
        self.x.key(message, "Escape")
        time.sleep(1)  # GTK writes its recent files a quarter of a second after a change
        with open(recent, "rb") as f:
            self.assertEqual(f.read(), before)
        saved = os.path.join(self.dir, "saved.png")
        self.save_as(window, saved)
        wait_for(lambda: os.path.exists(saved), 10, "not saved")
        time.sleep(1)
        self.x.key(window, "Escape")
        self.assertEqual(finish(proc), (0, ""))
        with open(recent) as f:
            self.assertIn("saved.png", f.read(), "a successful save is a recent file")

    # -- the display --

    def test_a_lost_display_returns_to_the_caller(self):
        out = os.path.join(self.dir, "stdout")
        with open(out, "w") as f:
            proc = subprocess.Popen([EXTREME_POPUP, "two points"], env=self.x.env, stdout=f, stderr=subprocess.PIPE,
                                    text=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        self.x.find_window("extreme", proc=proc)
        self.x.kill_server()
        status, err = finish(proc)
        # XYGraphPopup returned kPopupNoWindow (-4), and the caller ended as a program does.
        self.assertEqual((status, err), (4, f"plorvik: lost the connection to display '{self.x.display}'\n"))
        with open(out) as f:
            self.assertEqual(f.read(), "two points: 2 points\n")


class RefusalTest(AccessibleCase):
    """Names that lead to no file a picture can be written to, read as a screen reader
    reads the message that refuses them."""
    SHOTS = "plorvik-refusal-"

    def labels(self, app):
        out, stack = [], [app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            node.clear_cache()
            if node.get_role() == self.Atspi.Role.LABEL:
                out.append(self.Atspi.Text.get_text(node, 0, self.Atspi.Text.get_character_count(node)))
            stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
        return out

    def test_a_fifo_socket_device_or_link_loop_is_refused_at_once_and_the_graph_stays(self):
        import socket
        folder = tempfile.mkdtemp(prefix="plorvik-refusal-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        p = lambda name: os.path.join(folder, name)  # noqa: E731
        os.mkfifo(p("pipe.png"))
        os.symlink("pipe.png", p("to the pipe.png"))
        listening = socket.socket(socket.AF_UNIX)
        listening.bind(p("socket.png"))
        self.addCleanup(listening.close)
        os.symlink("loop b.png", p("loop a.png"))
        os.symlink("loop a.png", p("loop b.png"))
        cases = [  # (typed, the name the message gives, its reason)
            (p("pipe.png"), "pipe.png", "it is a named pipe (FIFO), not a file"),
            (p("to the pipe.png"), "to the pipe.png", "it is a named pipe (FIFO), not a file"),
            (p("socket.png"), "socket.png", "it is a socket, not a file"),
            ("/dev/full", "full", "it is a device, not a file"),
            (p("loop a.png"), "loop a.png", "its symbolic links lead round in a loop"),
        ]
        proc, window = self.launch(popen=lambda argv, env=None: subprocess.Popen(
            argv, env=dict(self.bus.env, LANG="C.UTF-8", LANGUAGE=""), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True))
        self.shot(window, "start")
        app = self.application(proc)
        for typed, name, reason in cases:
            with self.subTest(typed=typed):
                self.x.key(window, "ctrl+s")
                chooser = self.x.find_window(SAVE_TITLE, timeout=10, proc=proc)
                time.sleep(0.5)
                self.x.run(["xdotool", "windowactivate", "--sync", str(chooser), "key", "--clearmodifiers", "ctrl+a"])
                self.x.run(["xdotool", "type", "--delay", "2", typed])
                time.sleep(0.5)
                self.x.run(["xdotool", "key", "Return"])
                # No open that waits: the message is up within a second of the answer.
                message = self.x.find_window(MESSAGE_TITLE, timeout=1.5, proc=proc)
                expected = [f"Could not save \u201c{name}\u201d", f"The graph was not saved: {reason}."]
                wait_for(lambda: all(t in self.labels(app) for t in expected), 5,
                         f"the message reads {self.labels(app)}")
                self.x.key(message, "Escape")
                wait_for(lambda: not self.x.windows(MESSAGE_TITLE), 10, "the message stayed")
        self.assertEqual(sorted(os.listdir(folder)),
                         ["loop a.png", "loop b.png", "pipe.png", "socket.png", "to the pipe.png"])
        self.assertFalse(os.path.exists("/dev/full.png"))
        self.x.key(window, "Escape")
        self.assert_ended_cleanly(proc)


if __name__ == "__main__":
    unittest.main()
