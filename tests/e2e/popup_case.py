# SPDX-License-Identifier: MIT
"""What every end-to-end case of the pop-up does: start the program on the class's virtual
display, find its window by title, wait for the graph to show, dismiss it the way a person
would, and read how the program ended. A failed case leaves no window behind for the next."""
import os
import unittest

import graph_image
from xsession import finish, wait_for

TITLE = "y tegen x"


class PopupCase(unittest.TestCase):
    x = None                   # the XSession, set up by the subclass
    shots = None               # folder for screenshots, set up by the subclass
    window_timeout = 20        # seconds for the window to appear
    frame_timeout = 10         # seconds for its first frame to show the curve
    exit_timeout = 10          # seconds for the program to end once dismissed
    ok_button = (45, 20)       # the OK button's centre, from the window's bottom right

    def command(self, *args):
        """The command line that starts the program with `args`."""
        raise NotImplementedError

    def setUp(self):
        self.procs = []

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.communicate()

    def launch(self, *args, env=None, popen=None):
        """Starts the program and returns it with its window, once the window has a size.
        A failed case before it may have left its pop-up up: that one is ended first, so
        that the title finds this one's window."""
        for earlier in self.procs:
            if earlier.poll() is None:
                earlier.kill()
                earlier.communicate()
        proc = (popen or self.x.start)(self.command(*args), env=env)
        self.procs.append(proc)
        window = self.x.find_window(TITLE, timeout=self.window_timeout, proc=proc)
        wait_for(lambda: self.x.geometry(window)[2] > 100, 10, "the window was never sized")
        return proc, window

    def shot(self, window, name):
        """The window's picture once it shows the falling curve: the first frame may still
        be on its way when the window maps."""
        path = os.path.join(self.shots, name + ".png")
        wait_for(lambda: graph_image.falls_left_to_right(graph_image.load(self.x.screenshot(window, path))),
                 self.frame_timeout, f"no falling curve in {path}")
        return graph_image.load(path)

    def dismiss(self, window, way):
        """Ends the pop-up with a key, the OK button or the window manager's close."""
        if way == "OK button":
            _, _, w, h = self.x.geometry(window)
            self.x.click(window, w - self.ok_button[0], h - self.ok_button[1])
        elif way == "close button":
            self.x.close(window)
        else:
            self.x.key(window, way)

    def assert_ended_cleanly(self, proc):
        status, err = finish(proc, timeout=self.exit_timeout)
        self.assertEqual(status, 0, f"exit status {status}, stderr: {err!r}")
        self.assertEqual(err, "")
