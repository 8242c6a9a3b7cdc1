# SPDX-License-Identifier: MIT
"""The examples as their users see them: each of a program's two pop-ups found by its title,
its curve drawn across the plot, dismissed with Escape, and then how the program ended."""
import os
import tempfile

import graph_image
from xsession import wait_for

# Each example's pop-ups, in the order it shows them.
TITLES = {"oscillation": ("Damped oscillation", "Phase portrait"),
          "spectrum": ("Black body at 5772 K", "Resonance")}


def show_and_dismiss(test, x, argv, titles, env=None):
    """Starts `argv` on the session `x`; for each of `titles` in turn waits for its window to
    show a curve over more than half its width, presses Escape and waits for it to go. Then
    the program must have printed both statuses 0, nothing on stderr, and exited 0."""
    proc = x.start(argv, env=env)
    try:
        with tempfile.TemporaryDirectory(prefix="plorvik-example-") as folder:
            path = os.path.join(folder, "window.png")
            for title in titles:
                window = x.find_window(title, proc=proc)
                wait_for(lambda: x.geometry(window)[2] > 100, 10, f"{title!r} was never sized")
                # Many pixels of the curve's blue, spread over the plot.
                wait_for(lambda: len(graph_image.curve_pixels(graph_image.load(x.screenshot(window, path)))) > 300,
                         10, f"no curve in {title!r}")
                columns = {column for column, _ in graph_image.curve_pixels(graph_image.load(path))}
                test.assertGreater(max(columns) - min(columns), x.geometry(window)[2] // 2, title)
                x.key(window, "Escape")
                wait_for(lambda: not x.windows(title), 10, f"{title!r} stayed up")
        out, err = proc.communicate(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()
    test.assertEqual((proc.returncode, out, err), (0, "statuses 0 0\n", ""), argv)
