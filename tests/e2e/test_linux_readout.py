# SPDX-License-Identifier: MIT
"""Reading exact samples off plorvik's graph on a virtual X display, as a person does with
the pointer and the keyboard, and as a screen reader does through AT-SPI.

The readout line and the graph's accessible name and description are read over AT-SPI:
the test class runs a private D-Bus session bus with at-spi-bus-launcher on it, and
plorvik is started on that bus with its accessibility bridge on (xsession turns it off).
The ring around the sample being read is found in screenshots.
"""
import math
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import graph_image  # noqa: E402
from accessibility_session import AccessibleCase  # noqa: E402
from popup_case import TITLE  # noqa: E402
from xsession import wait_for  # noqa: E402

HINT = "Point at the curve or use the arrow keys; right-click for the menu."
DESCRIPTION = "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0"

# What the readout says for the samples the tests visit.
READOUT = {
    0: "0   x = 0   y = -0",
    1: "1   x = 0.01   y = -0.001",
    11: "11   x = 0.11   y = -0.12100000000000001",
    20: "20   x = 0.2   y = -0.4",
    23: "23   x = 0.23   y = -0.5290000000000001",
    24: "24   x = 0.24   y = -0.576",
    25: "25   x = 0.25   y = -0.625",
    35: "35   x = 0.35000000000000003   y = -1.2250000000000003",
    36: "36   x = 0.36   y = -1.2959999999999998",
    45: "45   x = 0.45   y = -2.025",
    88: "88   x = 0.88   y = -7.744000000000001",
    89: "89   x = 0.89   y = -7.921",
    98: "98   x = 0.98   y = -9.604000000000001",
    99: "99   x = 0.99   y = -9.801",
}

HIGHLIGHT_RADIUS = 6  # style.h: the ring is stroked 2 px wide at this radius
MARK_RING_RADIUS = 9  # style.h: the marked sample's ring, 1.5 px wide, in the frame's colour
MARK_20 = "mark 20   x = 0.2   y = -0.4"
# Sample 35 measured from the mark on 20: the differences and the slope as doubles.
MEASURE_35_FROM_20 = ("\u0394x = 0.15000000000000002   \u0394y = -0.8250000000000003   \u0394y/\u0394x = -5.500000000000001 "
                      "(from mark 20: x = 0.2, y = -0.4; to 35: x = 0.35000000000000003, y = -1.2250000000000003)")


def sample_xy(i):
    x = i * 0.01
    return x, (-10.0 * x) * x


class Rings:
    """Blue that a screenshot has and the first screenshot had not: the ring around the
    sample being read, the only thing on the graph drawn in the curve's colour after it."""

    def __init__(self, start):
        self.size = start.size
        self.was_blue = [graph_image.is_curve(p) for p in start.getdata()]

    def new_blue(self, image):
        w = self.size[0]
        return [(k % w, k // w) for k, p in enumerate(image.getdata())
                if not self.was_blue[k] and graph_image.is_curve(p)]

    def problem(self, image, centre):
        """What is wrong with `image` for a ring around `centre` (None: nothing), or with
        `image` for no ring at all when `centre` is None."""
        new = self.new_blue(image)
        if centre is None:
            return f"{len(new)} new blue pixels, first {new[:5]}" if new else None
        near = [p for p in new if abs(math.hypot(p[0] + 0.5 - centre[0], p[1] + 0.5 - centre[1]) -
                                      HIGHLIGHT_RADIUS) <= 2.5]
        elsewhere = [p for p in new if p not in near]
        # The whole ring is some 75 pixels; the curve and the neighbouring dots hide part.
        if len(near) < 40:
            return f"{len(near)} new blue pixels around {centre}"
        if elsewhere:
            return f"new blue away from the ring around {centre}: {len(elsewhere)}, first {elsewhere[:5]}"
        return None


class ReadoutTest(AccessibleCase):
    SHOTS = "plorvik-readout-"

    # -- the program, as a person uses it ---------------------------------------------------

    def launch(self, env=None, pointer=(0, 0)):
        """Starts plorvik on the accessibility bus with the pointer at `pointer` on the
        screen (out of its way unless told), and waits for its first frame and for it to
        show up on the bus."""
        self.x.run(["xdotool", "mousemove", str(pointer[0]), str(pointer[1])])
        proc, self.window = super().launch(env=env, popen=lambda argv, env: subprocess.Popen(
            argv, env=dict(self.bus.env, **(env or {})), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
        self.start = self.shot(self.window, "start")
        self.rings = Rings(self.start)
        self.app, self.chart, self.label = self.accessible_parts(proc)
        return proc

    def keys(self, *names):
        """Presses and releases each key in turn, as xsession.key does for one."""
        self.x.run(["xdotool", "windowactivate", "--sync", str(self.window),
                    "key", "--clearmodifiers", "--delay", "10", *names])
        self.x.run(["xdotool", "keyup", *sorted(set(names))], check=False)

    def point(self, at):
        self.x.run(["xdotool", "mousemove", "--window", str(self.window), str(round(at[0])), str(round(at[1]))])

    # -- where the samples are drawn, and the ring ------------------------------------------

    def where(self, i):
        """Where sample i is drawn. The filled dots at the curve's two ends are samples 0
        and 99; a dot is 5 px across and the curve leaves it on one side only, so the
        outermost three columns of blue are dot alone. Both axes are linear."""
        points = graph_image.curve_pixels(self.start)
        left = min(p[0] for p in points)
        right = max(p[0] for p in points)
        first = [p[1] for p in points if p[0] <= left + 2]
        last = [p[1] for p in points if p[0] >= right - 2]
        x0, y0 = left + 2.75, sum(first) / len(first) + 0.5
        x99, y99 = right - 1.75, sum(last) / len(last) + 0.5
        x, y = sample_xy(i)
        x_end, y_end = sample_xy(99)
        return x0 + (x99 - x0) * x / x_end, y0 + (y99 - y0) * y / y_end

    def assert_ring(self, sample, what):
        """The ring is around `sample` (None: there is no ring) once the next frame is in."""
        centre = None if sample is None else self.where(sample)
        path = os.path.join(self.shots, f"ring-{sample}.png")
        last = []

        def right():
            last[:] = [self.rings.problem(graph_image.load(self.x.screenshot(self.window, path)), centre)]
            return last[0] is None
        try:
            wait_for(right, 5, "", interval=0.1)
        except TimeoutError:
            self.fail(f"{what}: {last[0]} (see {path})")

    # -- what assistive technology sees -----------------------------------------------------

    def accessible_parts(self, proc):
        """(application, chart, label) of this plorvik as a screen reader finds them."""
        app = self.application(proc)
        found = {self.Atspi.Role.CHART: [], self.Atspi.Role.LABEL: [], self.Atspi.Role.PUSH_BUTTON: []}
        stack = [app]
        while stack:
            node = stack.pop()
            found.get(node.get_role(), []).append(node)
            stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
        self.assertEqual(len(found[self.Atspi.Role.CHART]), 1, "one chart in the pop-up")
        self.assertEqual(len(found[self.Atspi.Role.LABEL]), 1, "one label in the pop-up: the readout")
        self.buttons = found[self.Atspi.Role.PUSH_BUTTON]
        return app, found[self.Atspi.Role.CHART][0], found[self.Atspi.Role.LABEL][0]

    def readout(self):
        """The readout line's text, asked of the label each time (libatspi keeps no copy)."""
        return self.Atspi.Text.get_text(self.label, 0, self.Atspi.Text.get_character_count(self.label))

    def assert_reads(self, expected, what):
        last = []

        def reads():
            last[:] = [self.readout()]
            return last[0] == expected
        try:
            wait_for(reads, 5, "")
        except TimeoutError:
            self.assertEqual(last[0], expected, what)

    # -- the tests ---------------------------------------------------------------------------

    def test_pointer_rings_and_reads_the_nearest_sample(self):
        proc = self.launch()
        self.assert_reads(HINT, "before the pointer comes")
        _, _, width, height = self.x.geometry(self.window)
        for sample, offset in ((35, (0, 0)), (0, (0, 0)), (99, (0, 0)),
                               (36, (1, -1)),   # off centre, still nearer 36 than 35 or 37
                               (0, (-6, 0)),    # a little left of the plot, by the first sample
                               (99, (5, 4))):   # a little past the plot's corner, by the last
            with self.subTest(sample=sample, offset=offset):
                at = self.where(sample)
                self.point((at[0] + offset[0], at[1] + offset[1]))
                self.assert_reads(READOUT[sample], f"pointer by sample {sample}")
                self.assert_ring(sample, f"pointer by sample {sample}")
        for away, at in (("outside the plot, in the graph's corner", (5, 5)),
                         ("off the graph, on the OK button", (width - 45, height - 20))):
            with self.subTest(pointer=away):
                self.point(self.where(35))
                self.assert_reads(READOUT[35], "pointer on sample 35")
                self.point(at)
                self.assert_reads(HINT, f"pointer {away}")
                self.assert_ring(None, f"pointer {away}")
        self.x.key(self.window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_keys_with_nothing_chosen_start_at_an_end_and_enter_and_escape_still_dismiss(self):
        for key, sample, dismiss in (("Right", 0, "Return"), ("Page_Up", 0, "Escape"), ("Home", 0, "KP_Enter"),
                                     ("Left", 99, "Escape"), ("Page_Down", 99, "Return"), ("End", 99, "Escape")):
            with self.subTest(key=key):
                proc = self.launch()
                self.assert_reads(HINT, "before any key")
                self.keys(key)
                self.assert_reads(READOUT[sample], f"{key} with nothing chosen")
                self.x.key(self.window, dismiss)
                self.assert_ended_cleanly(proc)

    def test_keys_walk_the_samples_and_stop_at_the_ends(self):
        proc = self.launch()
        walk = (
            (["Home"], 0),
            (["Right"] * 35, 35),
            (["Page_Up"], 45),
            (["Page_Down"] * 2, 25),
            (["Left"], 24),
            (["Up"], 25),              # Up and Down as Right and Left,
            (["Down"] * 2, 23),
            (["Right"], 24),           # and the graph keeps the keyboard
            (["Page_Down"] * 3, 0),   # 24 - 30 stops at the first
            (["Left"], 0),
            (["End"], 99),
            (["Right"], 99),
            (["Page_Up"], 99),
            (["Page_Down"], 89),
            (["Left"], 88),
            (["Page_Up"], 98),         # 88 + 10 stops at the last
            (["KP_Home"], 0),          # the keypad's keys, Num Lock off
            (["KP_Right"], 1),
            (["KP_Page_Up"], 11),
            (["KP_End", "KP_Left"], 98),
            (["KP_Page_Down"], 88),
            (["KP_Up"], 89),
            (["KP_Down"], 88),
        )
        for keys, sample in walk:
            with self.subTest(keys=" ".join(keys)):
                self.keys(*keys)
                self.assert_reads(READOUT[sample], f"after {' '.join(keys)}")
                if sample in (0, 35, 99):
                    self.assert_ring(sample, f"after {' '.join(keys)}")
        self.x.key(self.window, "Return")
        self.assert_ended_cleanly(proc)

    def test_keyboard_choice_outlasts_the_pointer_and_keys_go_on_from_the_pointer(self):
        proc = self.launch()
        _, _, width, height = self.x.geometry(self.window)
        self.keys("End")
        self.assert_reads(READOUT[99], "after End")
        for away, at in (("outside the plot", (5, 5)), ("on the OK button", (width - 45, height - 20))):
            with self.subTest(pointer=away):
                self.point(at)
                self.assert_reads(READOUT[99], f"pointer {away} after End")
                self.assert_ring(99, f"pointer {away} after End")
        self.point(self.where(35))
        self.assert_reads(READOUT[35], "pointer on sample 35")
        self.keys("Right")
        self.assert_reads(READOUT[36], "Right from the pointer's sample")
        self.point(self.where(35))
        self.assert_reads(READOUT[35], "pointer back on sample 35")
        self.point((width - 45, height - 20))
        self.assert_reads(HINT, "pointer gone, with the choice its own")
        self.x.key(self.window, "Escape")
        self.assert_ended_cleanly(proc)

    def mark_ring_ink(self, sample):
        """Pixels on the mark's ring around `sample` that are dark now and were not at the start."""
        cx, cy = self.where(sample)
        image = graph_image.load(self.x.screenshot(self.window, os.path.join(self.shots, "mark.png")))
        start, now = self.start.load(), image.load()
        reach = MARK_RING_RADIUS + 2
        return [(x, y) for y in range(int(cy) - reach, int(cy) + reach + 1)
                for x in range(int(cx) - reach, int(cx) + reach + 1)
                if abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - MARK_RING_RADIUS) <= 1.5
                and max(now[x, y]) < 140 and max(start[x, y]) >= 140]

    def test_m_marks_the_sample_read_and_the_readout_measures_from_it(self):
        proc = self.launch()
        self.point(self.where(20))
        self.assert_reads(READOUT[20], "pointer on sample 20")
        self.keys("m")
        self.assert_reads(MARK_20 + "   (the marked sample: M again clears the mark)", "M on sample 20")
        self.point(self.where(35))
        # A screen reader hears the whole measure; the line under the graph has room for
        # Δx, Δy and the slope whole, and cuts the samples after them short.
        wait_for(lambda: self.description() == MEASURE_35_FROM_20, 5,
                 f"the chart says {self.description()!r}, not the measure from 20 to 35")
        shown = self.readout()
        measure = MEASURE_35_FROM_20[:MEASURE_35_FROM_20.index(" (from")]
        self.assertTrue(shown.startswith(measure) and shown.endswith("\u2026") and
                        MEASURE_35_FROM_20.startswith(shown[:-1]), f"the readout shows {shown!r}")
        self.assert_ring(35, "the sample read keeps its ring")
        # The whole ring is some 56 pixels; the curve hides part of it.
        wait_for(lambda: len(self.mark_ring_ink(20)) >= 25, 5, "no ring around the marked sample 20")
        self.point((5, 5))
        self.assert_reads(MARK_20 + "   Measure: point at a sample; Shift+M clears the mark.",
                          "the pointer gone, the mark stays")
        self.keys("shift+m")
        self.assert_reads(HINT, "Shift+M cleared the mark")
        wait_for(lambda: len(self.mark_ring_ink(20)) < 5, 5, "the mark's ring stayed")
        self.x.key(self.window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_screen_reader_finds_the_chart_and_hears_the_readout(self):
        Atspi = self.Atspi
        heard = []
        listener = Atspi.EventListener.new(lambda event: heard.append((event.type, event.source)))
        listener.register("object:text-changed")
        listener.register("object:property-change:accessible-name")
        try:
            proc = self.launch()
            self.assertEqual(self.app.get_name(), "plorvik")
            dialog = self.app.get_child_at_index(0)
            self.assertEqual((dialog.get_role(), dialog.get_name()), (Atspi.Role.DIALOG, TITLE))
            self.assertEqual(self.chart.get_name(), TITLE)
            self.assertEqual(self.chart.get_description(), DESCRIPTION)
            # The graph has the keyboard when the pop-up opens: a screen reader starts there.
            states = self.chart.get_state_set()
            for state in (Atspi.StateType.FOCUSABLE, Atspi.StateType.FOCUSED, Atspi.StateType.SHOWING):
                self.assertTrue(states.contains(state), f"chart not {state.value_nick}")
            self.assertEqual(self.readout(), HINT)
            self.assertEqual(self.label.get_name(), HINT)

            heard.clear()
            self.keys("Right")
            self.assert_reads(READOUT[0], "after Right")
            wait_for(lambda: self.pump() or any(source == self.label for _, source in heard), 5,
                     f"the readout changed without telling assistive technology; heard {heard}")
            self.label.clear_cache()
            self.assertEqual(self.label.get_name(), READOUT[0])

            # Panned, the chart says which part of the data it shows; reset, it says no more.
            def description():
                self.chart.clear_cache()
                return self.chart.get_description()
            self.keys("shift+Right")
            shown = wait_for(lambda: "; showing " in description() and description(), 5,
                             "the description does not say which part is shown")
            self.assertTrue(shown.startswith(DESCRIPTION + "; showing x from 0.1 to 1.1 and y from "), shown)
            self.keys("ctrl+0")
            wait_for(lambda: description() == DESCRIPTION, 5, "the description stayed on the panned view")
            self.x.key(self.window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            listener.deregister("object:text-changed")
            listener.deregister("object:property-change:accessible-name")

    def test_a_screen_reader_hears_each_new_sample_from_the_focused_chart(self):
        """What Orca speaks of a focused chart: each change of its description, as it
        comes. The listener takes every such change of the chart, in order."""
        heard = []

        def on_event(event):
            if event.source == self.chart:
                heard.append(event.any_data)
        listener = self.Atspi.EventListener.new(on_event)
        listener.register("object:property-change:accessible-description")
        try:
            proc = self.launch()
            self.assertTrue(self.chart.get_state_set().contains(self.Atspi.StateType.FOCUSED))
            self.pump()
            heard.clear()

            def hears(expected, what):
                try:
                    wait_for(lambda: self.pump() or len(heard) >= len(expected), 5, "")
                except TimeoutError:
                    pass
                self.pump()
                self.assertEqual(heard, expected, what)

            said = []
            for key, sample in (("Right", 0), ("Right", 1), ("End", 99), ("Home", 0)):
                self.keys(key)
                said.append(READOUT[sample])
                hears(said, f"after {key}")
            # Left at the first sample moves nothing: the next thing heard is the Right after it.
            self.keys("Left", "Right")
            said.append(READOUT[1])
            hears(said, "Left at sample 0, then Right")
            # The pointer reads a sample, once however it moves over it, and the keys go on from it.
            at = self.where(35)
            self.point(at)
            said.append(READOUT[35])
            hears(said, "pointer on sample 35")
            self.point((at[0] + 1, at[1]))
            self.keys("Right")
            said.append(READOUT[36])
            hears(said, "a small move over sample 35, then Right")
            self.chart.clear_cache()
            self.assertEqual(self.chart.get_description(), READOUT[36], "the chart's description now")
            self.x.key(self.window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            listener.deregister("object:property-change:accessible-description")

    def descriptions_heard(self):
        """A list that takes each new description of the chart, in order, from now on, and
        the listener to deregister."""
        heard = []

        def on_event(event):
            if event.source == self.chart:
                heard.append(event.any_data)
        listener = self.Atspi.EventListener.new(on_event)
        listener.register("object:property-change:accessible-description")
        return heard, listener

    def description(self):
        self.chart.clear_cache()
        return self.chart.get_description()

    def test_at_the_least_size_the_readout_keeps_its_whole_y(self):
        proc = self.launch()
        # The window manager keeps the window at the least size the program asks for.
        self.x.run(["xdotool", "windowsize", "--sync", str(self.window), "100", "100"])
        wait_for(lambda: self.x.geometry(self.window)[2] < 400, 10, "the window was never made small")
        _, _, width, height = self.x.geometry(self.window)
        print(f"least window: {width} x {height}", file=sys.stderr)
        self.keys("Home", *["Page_Up"] * 3, *["Right"] * 5)
        # In two lines, y whole on the second; nothing of it cut short.
        self.assert_reads(READOUT[35].replace("   y = ", "\ny = "), "sample 35 at the least size")
        shot = self.x.screenshot(self.window, os.path.join(self.shots, "least.png"))
        self.assertEqual(graph_image.load(shot).size, (width, height))
        self.x.key(self.window, "Escape")
        self.assert_ended_cleanly(proc)

    def test_a_pointer_resting_on_the_plot_as_the_window_opens_is_not_heard_first(self):
        # Where the window opens, and sample 35 in it: the window manager puts it there again.
        proc = self.launch()
        left, top, _, _ = self.x.geometry(self.window)
        at = self.where(35)
        self.x.key(self.window, "Escape")
        self.assert_ended_cleanly(proc)
        heard = []
        listener = self.Atspi.EventListener.new(lambda event: heard.append(event.any_data))
        listener.register("object:property-change:accessible-description")
        try:
            proc = self.launch(pointer=(left + round(at[0]), top + round(at[1])))
            self.assertEqual(self.x.geometry(self.window)[:2], (left, top), "the window opened elsewhere")
            # The readout shows the sample under the pointer; a screen reader hears the data.
            wait_for(lambda: self.readout() != HINT, 5, "the pointer rests on no sample")
            self.assertIn(self.readout(), READOUT.values())
            self.pump()
            self.assertEqual(self.description(), DESCRIPTION)
            self.assertEqual([h for h in heard if h != DESCRIPTION], [], "heard before the user moved")
            # Moved, the pointer's sample is heard.
            self.point(self.where(36))
            wait_for(lambda: self.pump() or self.description() == READOUT[36], 5,
                     f"the move to sample 36 was not heard: {self.description()!r}")
            self.x.key(self.window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            listener.deregister("object:property-change:accessible-description")

    def test_zoomed_in_and_out_the_description_has_no_rounding_noise(self):
        proc = self.launch()
        heard, listener = self.descriptions_heard()
        try:
            self.keys(*["ctrl+equal"] * 3, *["ctrl+minus"] * 3, "shift+Right", *["ctrl+equal"] * 7,
                      *["ctrl+minus"] * 7)
            wait_for(lambda: self.pump() or len(heard) >= 15, 10, f"not every view was described: {heard}")
            self.assertIn("; showing x from ", self.description())
            for said in heard + [self.description()]:
                for number in re.findall(r"-?[0-9][0-9.]*(?:e[-+]?[0-9]+)?", said):
                    digits = number.split("e")[0].replace("-", "").replace(".", "").lstrip("0")
                    self.assertLess(len(digits), 15, f"{number} in {said!r}")
            self.x.key(self.window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            listener.deregister("object:property-change:accessible-description")

    def test_copies_are_announced(self):
        proc = self.launch()
        heard, listener = self.descriptions_heard()
        try:
            for keys, said in ((["ctrl+c"], "Data copied"), (["ctrl+shift+c"], "Image copied"),
                               (["Home", "ctrl+c"], "Data copied")):
                with self.subTest(keys=keys):
                    heard.clear()
                    self.keys(*keys)
                    wait_for(lambda: self.pump() or said in heard, 10, f"{keys}: heard {heard}")
                    self.assertEqual(self.description(), said)
            self.x.key(self.window, "Escape")
            self.assert_ended_cleanly(proc)
        finally:
            listener.deregister("object:property-change:accessible-description")

    def test_the_button_reads_as_in_gtks_dialogs_in_our_languages_and_the_numbers_as_everywhere(self):
        # Our catalogues write OK as GTK's dialogs do (Dutch "_Ok", French "_Valider"); in a
        # language we have no catalogue for it stays English beside the English readout, not
        # GTK's Japanese "OK(_O)". The readout keeps the C locale's form, which a user can
        # copy into other programs.
        cases = (("nl_NL.UTF-8", "Ok"), ("de_DE.UTF-8", "OK"), ("fr_FR.UTF-8", "Valider"), ("es_ES.UTF-8", "Aceptar"),
                 ("ja_JP.UTF-8", "OK"), ("C.UTF-8", "OK"))
        for locale, ok in cases:
            with self.subTest(locale=locale):
                proc = self.launch(env={"LANG": locale, "LC_ALL": locale, "LANGUAGE": ""})
                self.assertEqual([b.get_name() for b in self.buttons], [ok])
                self.keys("Home", "Right")
                self.assert_reads(READOUT[1], f"after Home, Right in {locale}")
                self.keys("End")
                self.assert_reads(READOUT[99], f"after End in {locale}")
                self.x.key(self.window, "Escape")
                self.assert_ended_cleanly(proc)


if __name__ == "__main__":
    unittest.main()
