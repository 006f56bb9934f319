#!/usr/bin/env python3
"""End-to-end tests of the viewer: the real mirelo binary on the X server in
DISPLAY, under a window manager, judged by what a person sees: window titles,
screenshots and the effect of key presses.

Usage: viewer_test.py --mirelo PATH --render PATH --sample PATH --pack PATH [unittest args]
(for example a test class name, to run only its tests)
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import xsession as x

TITLE = "Light Field Viewer"
GREY = (127, 127, 127)
TOOLS = {}


class Viewer:
    """A running mirelo, its dialog window and its view area."""

    def __init__(self, *args, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        # A library to keep loaded for the viewer's whole life (see scripts/sanitize.sh).
        if os.environ.get("MIRELO_TEST_VIEWER_PRELOAD"):
            environment["LD_PRELOAD"] = os.environ["MIRELO_TEST_VIEWER_PRELOAD"]
        self.process = subprocess.Popen([TOOLS["mirelo"], *args], env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.window = x.wait_for(lambda: x.windows_named(TITLE, self.process.pid), 20,
                                     f'the window "{TITLE}"')[0]
            x.activate(self.window)
            self.view = self._find_view_area()
        except BaseException:
            self.kill()
            raise

    def _find_view_area(self):
        # The view area is the one native child window of the dialog: the
        # surface the render thread draws on.
        below = [g for _, g in x.children(self.window) if g.width > 32 and g.height > 32]
        if not below:
            raise AssertionError("the dialog has no view surface")
        return min(below, key=lambda g: (g.x, g.y))

    def view_image(self):
        return x.screenshot(self.view)

    def wait_settled(self):
        """Waits until the dialog has the focus, stays where the window manager
        put it (it is centred again once it has a frame) and its view shows a
        drawn frame: more than the one colour of an empty view."""
        last = [None]

        def settled():
            g = x.geometry(self.window)
            same, last[0] = repr(g) == last[0], repr(g)
            return same and x.focused_window() == self.window and not self.view_image().uniform()
        x.wait_for(settled, 20, "the viewer to settle and draw its view")

    def wait_for_view(self, expected, timeout=30):
        """The view once it shows expected, or the last one seen after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            seen = self.view_image()
            if seen.data == expected.data or time.monotonic() > deadline:
                return seen
            time.sleep(0.2)

    def key(self, *keys):
        x.activate(self.window)
        x.key(*keys)

    def wait_exit(self, timeout=10):
        """The exit status; what the program wrote is kept in self.output."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"mirelo did not end within {timeout} s")
        self.output = out + err
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()


def render(lightfield, width, height, *options):
    """The frame the core renders, as mirelo-render writes it (top row first)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frame.ppm")
        subprocess.run([TOOLS["render"], lightfield, "-o", out, "--size", f"{width}x{height}", *options],
                       check=True, capture_output=True, timeout=120)
        return x.Image.read(out)


class ViewerCase(unittest.TestCase):
    """A sample light field for the viewer to show. Each subclass can run on
    its own display (see CMakeLists.txt)."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.lightfield = os.path.join(cls.tmp.name, "small.lf")
        subprocess.run([TOOLS["sample"], cls.lightfield, "--cameras", "9x9", "--size", "96x96"],
                       check=True, capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def assertEndsQuietly(self, viewer, status=0, timeout=30):
        """The viewer ends with status, having written nothing (what it wrote
        is shown when it did: a sanitizer's report, say)."""
        code = viewer.wait_exit(timeout=timeout)
        said = viewer.output.decode(errors="replace")
        self.assertEqual((code, said), (status, ""), f"exit status {code}, and the viewer wrote:\n{said[-6000:]}")

    def assertViewBecomes(self, viewer, expected, what):
        seen = viewer.wait_for_view(expected)
        count, first = seen.differences(expected)
        self.assertEqual(count, 0, f"{what}: {count} pixels differ; first at (x, y, seen, expected) {first}")


class DialogLayoutTest(ViewerCase):
    def test_dialog_opens_centred_and_fixed(self):
        with Viewer(self.lightfield) as viewer:
            g = x.geometry(viewer.window)
            screen_w, screen_h = x.screen_size()
            self.assertLessEqual(abs((g.x + g.width / 2) - screen_w / 2), 2, f"not centred across: {g}")
            self.assertLessEqual(abs((g.y + g.height / 2) - screen_h / 2), 40, f"not centred down: {g}")
            hints = x.size_hints(viewer.window)
            self.assertIn(f"minimum size: {g.width} by {g.height}", hints)
            self.assertIn(f"maximum size: {g.width} by {g.height}", hints)
            # The view area sits at the dialog's left, the controls to its right:
            # each text shows as dark ink where the dialog's layout puts it.
            self.assertLess(viewer.view.x - g.x, g.width // 4)
            self.assertLess(viewer.view.width, g.width * 2 // 3)
            shot = x.screenshot()
            for name, rect in TEXT_CONTROLS.items():
                ink = dark_pixels(shot.crop(dialog_rect(viewer, *rect)))
                self.assertGreater(ink, 20, f'no text where "{name}" belongs')
            gap = shot.crop(dialog_rect(viewer, 224, 7, 6, 200))  # between the view and the controls
            self.assertEqual(len(gap.colours()), 1, "the gap beside the view is not plain background")


class ViewRenderTest(ViewerCase):
    def test_view_equals_the_core_render_and_follows_the_controls(self):
        with Viewer(self.lightfield) as viewer:
            w, h = viewer.view.width, viewer.view.height
            # Depth of field off (Alt+N): every pass is the same pinhole frame.
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, render(self.lightfield, w, h, "--depth-of-field", "off", "--passes", "1"),
                                   "initial settings without depth of field")

            # Interpolation off (Alt+E).
            viewer.key("alt+e")
            self.assertViewBecomes(viewer, render(self.lightfield, w, h, "--depth-of-field", "off",
                                                  "--interpolation", "off", "--passes", "1"), "interpolation off")
            viewer.key("alt+e")

            # Translate X (Alt+T) three steps right, Translate Y (Alt+R) two steps left.
            viewer.key("alt+t", "Right", "Right", "Right")
            viewer.key("alt+r", "Left", "Left")
            expected = render(self.lightfield, w, h, "--depth-of-field", "off", "--passes", "1",
                              "--translate-x", "53", "--translate-y", "48")
            self.assertViewBecomes(viewer, expected, "translate X 53, Y 48")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)

    def test_initial_view_is_the_default_aperture(self):
        # The view's size, from a first run; the renders to compare with are
        # made before the viewer that is judged starts, which keeps them from
        # competing with it for the processor.
        with Viewer(self.lightfield) as probe:
            w, h = probe.view.width, probe.view.height
        default = render(self.lightfield, w, h, "--passes", "64", "--seed", "1")
        near_focus = render(self.lightfield, w, h, "--passes", "64", "--seed", "1", "--focus", "0")
        small_aperture = render(self.lightfield, w, h, "--passes", "64", "--seed", "1", "--dof-size", "4")
        pinhole = render(self.lightfield, w, h, "--passes", "1", "--depth-of-field", "off")

        # The viewer seeds its aperture with the time in seconds when it
        # starts, as mirelo-render does without --seed: its first passes are
        # those of a render with the seed of one of the seconds around its
        # start. The comparison needs a view past its first two passes (one
        # pass is too noisy to tell the apertures apart reliably).
        started = int(time.time())
        with Viewer(self.lightfield) as viewer:
            self.assertEqual((viewer.view.width, viewer.view.height), (w, h))
            early = [render(self.lightfield, w, h, "--passes", str(passes), "--seed", str(seed))
                     for seed in range(started, int(time.time()) + 1) for passes in (1, 2)]

            def past_the_first_passes():
                seen = viewer.view_image()
                drawn = not seen.uniform()
                return seen if drawn and all(seen.data != frame.data for frame in early) else None
            seen = x.wait_for(past_the_first_passes, 60, "the view to show more than its first two passes")
            d_default = seen.mean_abs_difference(default)
            self.assertLess(d_default, seen.mean_abs_difference(small_aperture), "depth of field is not at position 1")
            self.assertLess(d_default, seen.mean_abs_difference(near_focus), "focus is not at position 5")
            self.assertLess(d_default, seen.mean_abs_difference(pinhole), "depth of field is not on")


class NoLightFieldTest(ViewerCase):
    def test_no_light_field_shows_grey_and_the_dialog_works(self):
        # A FIFO (as a file and as an image to import) and an endless device
        # are no light fields either, and must not keep the window from coming.
        fifo, image_fifo = os.path.join(self.tmp.name, "fifo.lf"), os.path.join(self.tmp.name, "fifo.png")
        for path in (fifo, image_fifo):
            if not os.path.exists(path):
                os.mkfifo(path)
        for args in ([], [os.path.join(self.tmp.name, "missing.lf")], [fifo], [image_fifo], ["/dev/zero"]):
            with self.subTest(args=args), Viewer(*args) as viewer:
                v = viewer.view
                self.assertViewBecomes(viewer, x.Image(v.width, v.height, bytes(GREY) * (v.width * v.height)),
                                       "a view with no light field")
                viewer.key("alt+n")
                viewer.key("Return")
                self.assertEqual(viewer.wait_exit(), 0)


class ClosingTest(ViewerCase):
    def test_every_way_of_closing_ends_the_process(self):
        ways = {
            "OK by Enter": lambda v: v.key("Return"),
            "Escape": lambda v: v.key("Escape"),
            "Alt+F4": lambda v: v.key("alt+F4"),
            "the OK button": lambda v: x.click(*ok_button(v)),
            "the close box": lambda v: x.click(*close_box(v)),
        }
        for scale in ("1", "2"):  # 2: a view of about 650 x 650 device pixels
            for name, close in ways.items():
                with self.subTest(way=name, scale=scale), Viewer(self.lightfield, env={"QT_SCALE_FACTOR": scale}) as v:
                    v.wait_settled()
                    close(v)
                    self.assertEqual(v.wait_exit(timeout=10), 0)
                    self.assertEqual(v.output, b"", "the viewer writes nothing")


class ImportedFolderTest(ViewerCase):
    def test_folder_of_views_shows_as_its_packed_file(self):
        # The sample's views as a camera-array folder, without the settings
        # that --unpack leaves, so that the viewer imports it as any download.
        folder = os.path.join(self.tmp.name, "views")
        subprocess.run([TOOLS["pack"], "--unpack", self.lightfield, "-o", folder],
                       check=True, capture_output=True, timeout=120)
        os.remove(os.path.join(folder, "mirelo-pack.json"))
        packed = os.path.join(self.tmp.name, "packed.lf")
        subprocess.run([TOOLS["pack"], folder, "-o", packed], check=True, capture_output=True, timeout=120)
        with Viewer(folder) as viewer:
            w, h = viewer.view.width, viewer.view.height
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, render(packed, w, h, "--depth-of-field", "off", "--passes", "1"),
                                   "the imported folder without depth of field")
            viewer.key("alt+t", "Right", "Right")
            self.assertViewBecomes(viewer, render(packed, w, h, "--depth-of-field", "off", "--passes", "1",
                                                  "--translate-x", "52"), "translate X 52")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)


class OtherWindowsTest(ViewerCase):
    def test_about_box_from_the_system_menu(self):
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            g = x.geometry(viewer.window)
            # The system menu opens on a right click on the dialog's background:
            # a new window of the viewer's, drawn with its items.
            before = set(x.windows_named(None, viewer.process.pid))
            x.click(g.x + g.width - 10, g.y + g.height - 10, button=3)

            def menu_drawn():
                new = [w for w in x.windows_named(None, viewer.process.pid) if w not in before]
                return new and dark_pixels(x.screenshot(x.geometry(new[0]))) > 20
            x.wait_for(menu_drawn, 10, "the system menu")
            x.key("Up", "Return")  # the last item is the About item
            about = x.wait_for(lambda: x.windows_named("About Mirelo", viewer.process.pid), 10,
                               'the window "About Mirelo"')[0]
            # Its icon and its text, where its layout puts them.
            shot = x.screenshot()
            for name, rect in {"the icon": (11, 17, 20, 20), "Mirelo Version 1.0": (40, 10, 119, 8)}.items():
                ink = dark_pixels(shot.crop(dialog_rect(viewer, *rect, window=about)))
                self.assertGreater(ink, 10, f"the About box shows nothing where {name} belongs")
            # The viewer is disabled: a click on its OK button does nothing.
            x.click(*ok_button(viewer))
            self.assertIsNone(viewer.process.poll(), "the viewer closed while the About box was open")
            self.assertTrue(x.windows_named("About Mirelo", viewer.process.pid))
            x.activate(about)
            x.key("Return")
            x.wait_for(lambda: not x.windows_named("About Mirelo", viewer.process.pid), 10, "the About box to close")
            self.assertIsNone(viewer.process.poll())
            # The viewer handles its input in order: the click came before the
            # key that closed the About box. Had the click ended the dialog, its
            # view would stop following the controls now.
            viewer.key("alt+n")
            v = viewer.view
            self.assertViewBecomes(viewer, render(self.lightfield, v.width, v.height, "--depth-of-field", "off",
                                                  "--passes", "1"),
                                   "the viewer after the About box, depth of field off")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)

    def test_help_without_a_help_file(self):
        with Viewer(self.lightfield) as viewer:
            viewer.key("F1")
            app_name = os.path.splitext(os.path.basename(TOOLS["mirelo"]))[0]
            box = x.wait_for(lambda: x.windows_named(app_name, viewer.process.pid), 10,
                             f'the message box titled "{app_name}"')[0]
            x.activate(box)
            x.key("Return")
            x.wait_for(lambda: not x.windows_named(app_name, viewer.process.pid), 10, "the message box to close")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)



class KeyHammerTest(ViewerCase):
    def test_thousands_of_keys_leave_the_viewer_as_it_was(self):
        # Each round moves every slider and toggles each box there and back,
        # so the controls end where they began only if no key is lost, and
        # the render thread reads them all the while.
        round_trip = ["alt+t", "Right", "Left", "alt+r", "Up", "Down", "alt+f", "Right", "Left",
                      "alt+d", "Right", "Left", "alt+e", "alt+e", "alt+n", "alt+n"]
        rounds = 150  # 2,400 key presses
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            viewer.key("alt+n")
            x.activate(viewer.window)
            x.run("xdotool", "key", "--clearmodifiers", "--delay", "2", "--repeat", str(rounds), *round_trip,
                  timeout=300)
            v = viewer.view
            self.assertViewBecomes(viewer, render(self.lightfield, v.width, v.height, "--depth-of-field", "off",
                                                  "--passes", "1"), "the view after the keys, depth of field off")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


class StressClosingTest(ViewerCase):
    """The viewer started again and again, each time closed at a random
    moment while the render thread is inside a pass, every way there is."""

    WAYS = {
        "Enter": lambda v: v.key("Return"),
        "Escape": lambda v: v.key("Escape"),
        "Alt+F4": lambda v: v.key("alt+F4"),
        "the close box": lambda v: x.click(*close_box(v)),
        "the window manager": lambda v: x.run("wmctrl", "-i", "-c", hex(v.window)),
        "SIGTERM": lambda v: v.process.send_signal(signal.SIGTERM),
    }
    EXPECTED_STATUS = {"SIGTERM": -signal.SIGTERM}  # 143 in a shell

    def test_closing_at_random_moments_mid_pass(self):
        runs = int(os.environ.get("MIRELO_STRESS_RUNS", "100"))
        seed = int(os.environ.get("MIRELO_STRESS_SEED", "1216"))
        rng = random.Random(seed)
        names = list(self.WAYS)
        for i in range(runs):
            way = names[i % len(names)]
            delay = rng.uniform(0.0, 0.5)
            with self.subTest(run=i, way=way, seed=seed, delay=round(delay, 3)), Viewer(self.lightfield) as v:
                if way == "the close box":
                    v.wait_settled()  # the frame and its close box are in place
                else:
                    x.wait_for(lambda: not v.view_image().uniform(), 20, "the first frame")
                time.sleep(delay)  # the moment to close at, not a wait for anything
                self.WAYS[way](v)
                self.assertEndsQuietly(v, self.EXPECTED_STATUS.get(way, 0))
        leftover = [pid for pid in os.listdir("/proc") if pid.isdigit() and self.lightfield.encode() in
                    _cmdline(pid)]
        self.assertEqual(leftover, [], "viewer processes left running")


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read()
    except OSError:
        return b""

# Controls that show text, with their rectangles in dialog units.
TEXT_CONTROLS = {
    "&Enable Interpolation": (231, 36, 95, 11),
    "E&nable Depth of Field": (231, 50, 95, 11),
    "&Depth of Field": (231, 66, 69, 10),
    "&Focal Distance": (231, 100, 69, 10),
    "&Translate X": (231, 134, 69, 10),
    "T&ranslate Y": (231, 169, 69, 10),
    "OK": (330, 7, 50, 14),
}


def dialog_rect(viewer, left, top, width, height, window=None):
    """A rectangle in dialog units, on the screen, in the viewer or in another
    dialog window of the same font. The units come from the view area itself:
    it is 216 x 203 units, 7 units in from the viewer's client corner."""
    v = viewer.view
    unit_x, unit_y = v.width / 216, v.height / 203
    origin_x, origin_y = v.x - 7 * unit_x, v.y - 7 * unit_y
    if window is not None:
        g = x.geometry(window)
        origin_x, origin_y = g.x, g.y
    return x.Geometry(round(origin_x + left * unit_x), round(origin_y + top * unit_y),
                      round(width * unit_x), round(height * unit_y))


def dark_pixels(image):
    return sum(1 for i in range(0, len(image.data), 3) if sum(image.data[i:i + 3]) < 3 * 96)


def ok_button(viewer):
    r = dialog_rect(viewer, *TEXT_CONTROLS["OK"])
    return r.x + r.width // 2, r.y + r.height // 2


def close_box(viewer):
    # The window manager's close button, at the right end of the title bar.
    g = x.geometry(viewer.window)
    return g.x + g.width - 10, g.y - 10


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mirelo", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--pack", required=True)
    args, rest = parser.parse_known_args()
    TOOLS.update(mirelo=args.mirelo, render=args.render, sample=args.sample, pack=args.pack)
    if not os.environ.get("DISPLAY"):
        print("viewer_test.py needs an X server in DISPLAY (run it under scripts/with-display.sh)", file=sys.stderr)
        return 1
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    sys.exit(main())
