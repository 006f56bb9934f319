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
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import xdnd
import xsession as x

TITLE = "Light Field Viewer"
# Xlib's own warning, now and then at a close after many swaps, of an event
# whose 16-bit sequence number lies more than 65536 requests back. Xlib
# carries on and the close ends as it should: the line is Xlib's, not
# something the viewer says, and is set aside where the viewer must be quiet.
XLIB_SEQUENCE_LOST = re.compile(r"^Xlib: sequence lost \(0x[0-9a-f]+ > 0x[0-9a-f]+\) in reply type 0x[0-9a-f]+!\n",
                                re.MULTILINE)
GREY = (127, 127, 127)
TOOLS = {}
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "desktop",
                             "org.mirelo.Mirelo.desktop")
# How many times slower than a plain build the viewer runs here (the
# sanitizers' builds set it); bounds on time and processor use scale with it.
SLOWDOWN = float(os.environ.get("MIRELO_TEST_SLOWDOWN", "1"))


class ViewerEnded(AssertionError):
    """The viewer ended before its window came."""

    def __init__(self, status, output):
        super().__init__(f"mirelo ended with status {status} before its window came; it wrote:\n"
                         f"{output.decode(errors='replace')[-3000:]}")
        self.status, self.output = status, output


def viewer_environment(env=None):
    """The environment a viewer runs in: this one, with env."""
    environment = dict(os.environ)
    environment.update(env or {})
    # A library to keep loaded for the viewer's whole life (see scripts/sanitize.sh).
    if os.environ.get("MIRELO_TEST_VIEWER_PRELOAD"):
        environment["LD_PRELOAD"] = os.environ["MIRELO_TEST_VIEWER_PRELOAD"]
    return environment


class Viewer:
    """A running mirelo, its dialog window and its view area."""

    def __init__(self, *args, env=None, cwd=None, prefix=()):
        self.process = subprocess.Popen([*prefix, TOOLS["mirelo"], *args], env=viewer_environment(env), cwd=cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            found = x.wait_for(lambda: x.windows_named(TITLE, self.process.pid) or self.process.poll() is not None,
                               20, f'the window "{TITLE}"')
            if found is True:
                out, err = self.process.communicate(timeout=10)
                raise ViewerEnded(self.process.returncode, out + err)
            self.window = found[0]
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
        # Where the view is now, should the window manager have moved the window since it was found.
        self.view = self._find_view_area()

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

    def centre(self):
        return self.view.x + self.view.width // 2, self.view.y + self.view.height // 2

    def drop(self, *paths):
        """Drops paths on the view, as a file manager would; fails unless the
        viewer takes the drop."""
        if not xdnd.drop_files(self.window, *self.centre(), list(paths)):
            raise AssertionError(f"the viewer refused the drop of {paths}")

    def status(self, field):
        """A number from /proc/PID/status, such as VmRSS (kB)."""
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise AssertionError(f"no {field} in /proc/{self.process.pid}/status")

    def thread_names(self):
        """The names of the viewer's threads as they are now."""
        task = f"/proc/{self.process.pid}/task"
        names = []
        for t in os.listdir(task):
            try:
                with open(f"{task}/{t}/comm") as f:
                    names.append(f.read().strip())
            except OSError:  # ended meanwhile
                pass
        return names

    def threads(self):
        """The viewer's threads, but for the workers of Qt's own thread pool,
        which come and go on Qt's schedule (they end after 30 s idle)."""
        return sum(1 for n in self.thread_names() if n != "Thread (pooled)")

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


def grey(view):
    return x.Image(view.width, view.height, bytes(GREY) * (view.width * view.height))


def render(lightfield, width, height, *options):
    """The frame the core renders, as mirelo-render writes it (top row first)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frame.ppm")
        subprocess.run([TOOLS["render"], lightfield, "-o", out, "--size", f"{width}x{height}", *options],
                       check=True, capture_output=True, timeout=120)
        return x.Image.read(out)


def image_size(lightfield):
    """A light field file's image size, (sCount, tCount), or None when it holds no samples."""
    with open(lightfield, "rb") as f:
        counts = struct.unpack("<4i", f.read(16))
    return counts[:2] if min(counts) > 0 else None


def fit_frame(width, height, image):
    """Where the viewer shows the frame of a light field of image size
    (s, t) in a width x height view, as (x, y, w, h) from the view's top-left
    corner: the largest centred rectangle of that shape, its free side
    rounded to the nearest pixel (halves up); the whole view without samples."""
    if image is None:
        return 0, 0, width, height
    s, t = image
    if width * t <= height * s:
        w, h = width, max(1, min(height, (2 * width * t + s) // (2 * s)))
    else:
        w, h = max(1, min(width, (2 * height * s + t) // (2 * t))), height
    return (width - w) // 2, (height - h) // 2, w, h


def in_grey(width, height, frame, left, top):
    """A width x height view of grey with frame in it at (left, top)."""
    row = bytes(GREY) * width
    rows = [row] * top
    for y in range(frame.height):
        line = frame.data[3 * frame.width * y:3 * frame.width * (y + 1)]
        rows.append(row[:3 * left] + line + row[3 * (left + frame.width):])
    rows += [row] * (height - top - frame.height)
    return x.Image(width, height, b"".join(rows))


def shown(lightfield, width, height, *options):
    """The view as the viewer shows it: mirelo-render's frame at the fitted
    size, in grey."""
    left, top, w, h = fit_frame(width, height, image_size(lightfield))
    return in_grey(width, height, render(lightfield, w, h, *options), left, top)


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
        said = XLIB_SEQUENCE_LOST.sub("", viewer.output.decode(errors="replace"))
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


    def test_the_window_class_is_the_one_the_desktop_entry_names(self):
        # Docks and taskbars tie a window to its menu entry by the class.
        with open(DESKTOP_ENTRY) as f:
            named = [line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass=")]
        self.assertEqual(named, ["mirelo"], f"the StartupWMClass lines of {DESKTOP_ENTRY}")
        with Viewer(self.lightfield) as viewer:
            self.assertEqual(x.run("xprop", "-id", str(viewer.window), "WM_CLASS").strip(),
                             'WM_CLASS(STRING) = "mirelo", "mirelo"')
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)


class ViewRenderTest(ViewerCase):
    def test_view_equals_the_core_render_and_follows_the_controls(self):
        with Viewer(self.lightfield) as viewer:
            w, h = viewer.view.width, viewer.view.height
            # Depth of field off (Alt+N): every pass is the same pinhole frame.
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, shown(self.lightfield, w, h, "--depth-of-field", "off", "--passes", "1"),
                                   "initial settings without depth of field")

            # Interpolation off (Alt+E).
            viewer.key("alt+e")
            self.assertViewBecomes(viewer, shown(self.lightfield, w, h, "--depth-of-field", "off",
                                                  "--interpolation", "off", "--passes", "1"), "interpolation off")
            viewer.key("alt+e")

            # Translate X (Alt+T) three steps right, Translate Y (Alt+R) two steps left.
            viewer.key("alt+t", "Right", "Right", "Right")
            viewer.key("alt+r", "Left", "Left")
            expected = shown(self.lightfield, w, h, "--depth-of-field", "off", "--passes", "1",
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
        default = shown(self.lightfield, w, h, "--passes", "64", "--seed", "1")
        near_focus = shown(self.lightfield, w, h, "--passes", "64", "--seed", "1", "--focus", "0")
        small_aperture = shown(self.lightfield, w, h, "--passes", "64", "--seed", "1", "--dof-size", "4")
        pinhole = shown(self.lightfield, w, h, "--passes", "1", "--depth-of-field", "off")

        # The viewer seeds its aperture with the time in seconds when it
        # starts, as mirelo-render does without --seed: its first passes are
        # those of a render with the seed of one of the seconds around its
        # start. The comparison needs a view past its first two passes (one
        # pass is too noisy to tell the apertures apart reliably).
        started = int(time.time())
        with Viewer(self.lightfield) as viewer:
            self.assertEqual((viewer.view.width, viewer.view.height), (w, h))
            early = [shown(self.lightfield, w, h, "--passes", str(passes), "--seed", str(seed))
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
        # A file of a light field's shape whose camera grid is empty holds no samples either.
        no_cameras = make_file(os.path.join(self.tmp.name, "no-cameras.lf"), light_field_header((128, 64, 0, 9)))
        for args in ([], [os.path.join(self.tmp.name, "missing.lf")], [fifo], [image_fifo], ["/dev/zero"],
                     [no_cameras]):
            with self.subTest(args=args), Viewer(*args) as viewer:
                v = viewer.view
                self.assertViewBecomes(viewer, grey(v), "a view with no light field")
                viewer.key("alt+n")
                viewer.key("Return")
                self.assertEqual(viewer.wait_exit(), 0)


class NoContextTest(ViewerCase):
    def test_a_driver_that_fails_to_load_leaves_a_grey_view_that_closes(self):
        # Mesa finds no driver in an empty folder, so no GL context can be
        # made. The view is grey, the reason is said once, though each light
        # field opened starts a render thread that fails the same way, and
        # Escape still closes.
        with tempfile.TemporaryDirectory() as no_drivers, \
                Viewer(self.lightfield, env={"LIBGL_DRIVERS_PATH": no_drivers}) as viewer:
            self.assertViewBecomes(viewer, grey(viewer.view), "the view without OpenGL")
            for _ in range(2):
                viewer.drop(self.lightfield)
                self.assertViewBecomes(viewer, grey(viewer.view), "the view without OpenGL after a drop")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)
        ours = [line for line in viewer.output.decode(errors="replace").splitlines() if line.startswith("mirelo:")]
        self.assertEqual(ours, ["mirelo: the view shows grey: the OpenGL driver could not make a context"],
                         f"the viewer wrote:\n{viewer.output.decode(errors='replace')}")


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
            self.assertViewBecomes(viewer, shown(packed, w, h, "--depth-of-field", "off", "--passes", "1"),
                                   "the imported folder without depth of field")
            viewer.key("alt+t", "Right", "Right")
            self.assertViewBecomes(viewer, shown(packed, w, h, "--depth-of-field", "off", "--passes", "1",
                                                  "--translate-x", "52"), "translate X 52")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)


    def test_array_files_show_as_their_packed_files(self):
        # A NumPy array and a MATLAB v7.3 file of the sample's views open with
        # no options, as mirelo-pack packs them with none.
        for kind, name in (("npy-u16", "views.npy"), ("toolbox", "LF.mat")):
            with self.subTest(kind=kind):
                path = array_file(self.tmp.name, self.lightfield, kind, name)
                packed = os.path.join(self.tmp.name, name + ".lf")
                subprocess.run([TOOLS["pack"], path, "-o", packed], check=True, capture_output=True, timeout=120)
                with Viewer(path) as viewer:
                    v = viewer.view
                    viewer.key("alt+n")
                    self.assertViewBecomes(viewer, pinhole(packed, v), f"the imported {name} without depth of field")
                    viewer.key("Escape")
                    self.assertEqual(viewer.wait_exit(), 0)


def open_system_menu(viewer):
    """Opens the viewer's system menu, as a person does with a right click on
    the dialog's background: a new window of the viewer's, drawn with its
    items; returns once it is drawn."""
    g = x.geometry(viewer.window)
    before = set(x.windows_named(None, viewer.process.pid))
    x.click(g.x + g.width - 10, g.y + g.height - 10, button=3)

    def menu_drawn():
        new = [w for w in x.windows_named(None, viewer.process.pid) if w not in before]
        return new and dark_pixels(x.screenshot(x.geometry(new[0]))) > 20
    x.wait_for(menu_drawn, 10, "the system menu")


def switch_converged_view(viewer):
    """Chooses the system menu's Converged Image item by its mnemonic."""
    open_system_menu(viewer)
    x.key("i")


class OtherWindowsTest(ViewerCase):
    def test_about_box_from_the_system_menu(self):
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            open_system_menu(viewer)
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
            self.assertViewBecomes(viewer, shown(self.lightfield, v.width, v.height, "--depth-of-field", "off",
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



def time_to_view(connection, viewer, key, expected, what):
    """Presses key on the focused control and polls the screen until the view
    shows expected: the seconds from the key press (once the X server has
    it) to the first screenshot that shows it. Fails after a few seconds."""
    connection.press(key)
    start = time.monotonic()
    deadline = start + 10 * SLOWDOWN
    while True:
        seen = connection.screenshot(viewer.view)
        if seen.data == expected.data:
            return time.monotonic() - start
        if time.monotonic() > deadline:
            count, first = seen.differences(expected)
            raise AssertionError(f"{what}: not shown within {deadline - start:.0f} s; {count} pixels differ, "
                                 f"first at (x, y, seen, expected) {first}")


class ConvergedViewTest(ViewerCase):
    """The system menu's Converged Image: one converged frame for each change
    of the settings, exactly mirelo-render --converged, and nothing rendered
    in between; chosen again, the passes."""

    def test_the_converged_view_follows_the_controls_at_once(self):
        with Viewer(self.lightfield) as probe:
            w, h = probe.view.width, probe.view.height
        steps = range(51, 59)
        converged = {pos: shown(self.lightfield, w, h, "--converged", "--translate-x", str(pos))
                     for pos in (50, *steps)}
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            switch_converged_view(viewer)
            self.assertViewBecomes(viewer, converged[50], "the converged image at the initial settings")
            share = cpu_share(viewer)
            self.assertLess(share, 0.10 * SLOWDOWN, "cores used by a converged view whose settings stay the same")

            # Translate X a step at a time, each step's frame timed from the
            # key to the screen; the screen is read straight from the X
            # server, which takes a millisecond or two.
            viewer.key("alt+t")
            connection = x.DirectConnection()
            try:
                start = time.monotonic()
                connection.screenshot(viewer.view)
                grab = time.monotonic() - start
                took = [time_to_view(connection, viewer, "Right", converged[pos], f"translate X {pos}")
                        for pos in steps]
            finally:
                connection.close()
            figures = ", ".join(f"{1000 * t:.0f}" for t in took)
            print(f"\nms from a key to its converged frame on the screen: {figures} (a screenshot takes "
                  f"{1000 * grab:.1f} ms)", file=sys.stderr)
            # The best of the changes, which a busy machine leaves alone,
            # shows within 100 ms; none is slow.
            self.assertLess(min(took), 0.1 * SLOWDOWN, f"ms from key to frame: {figures}")
            self.assertLess(max(took), 1.0 * SLOWDOWN, f"ms from key to frame: {figures}")

            # The passes again: a view that refines, other than the converged image.
            switch_converged_view(viewer)
            last = converged[steps[-1]]

            def another_pass():
                seen = viewer.view_image()
                return seen.data != last.data and not seen.uniform() and seen
            first = x.wait_for(another_pass, 20, "the passes to show again")
            last = first
            x.wait_for(another_pass, 20, "the passes to refine the view")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_the_converged_view_stays_for_another_light_field(self):
        other = sample(self.tmp.name, "other.lf", "5x5", "64x48")
        with Viewer(self.lightfield) as viewer:
            v = viewer.view
            viewer.wait_settled()
            switch_converged_view(viewer)
            self.assertViewBecomes(viewer, shown(self.lightfield, v.width, v.height, "--converged"),
                                   "the converged image")
            viewer.drop(other)
            self.assertViewBecomes(viewer, shown(other, v.width, v.height, "--converged"),
                                   "the converged image of the light field dropped")
            viewer.key("alt+f", "Right")
            self.assertViewBecomes(viewer, shown(other, v.width, v.height, "--converged", "--focus", "6"),
                                   "its converged image at Focal Distance 6")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


def png_texts(path):
    """The text chunks of a PNG file, as {key: text}: tEXt, zTXt and iTXt alike."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is no PNG file")
    texts, pos = {}, 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind in (b"tEXt", b"zTXt", b"iTXt"):
            key, rest = body.split(b"\0", 1)
            if kind == b"tEXt":
                text = rest.decode("latin-1")
            elif kind == b"zTXt":
                text = zlib.decompress(rest[1:]).decode("latin-1")
            else:
                compressed, rest = rest[0], rest[2:]
                _language, _translated, text = rest.split(b"\0", 2)
                text = (zlib.decompress(text) if compressed else text).decode()
            texts[key.decode("latin-1")] = text
    return texts


def decoded(png):
    """A PNG file's image, from its bytes."""
    ppm = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png, check=True, capture_output=True,
                         timeout=20).stdout
    return x.Image.from_ppm(ppm)


def render_again(command):
    """The image a saved view's command line renders, written elsewhere."""
    words = shlex.split(command)
    if words[0] != "mirelo-render" or "-o" not in words:
        raise AssertionError(f"not a mirelo-render command with -o: {command}")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "again.ppm")
        words[0], words[words.index("-o") + 1] = TOOLS["render"], out
        subprocess.run(words, check=True, capture_output=True, timeout=120)
        return x.Image.read(out)


def save_view(viewer, name):
    """Saves the view with Ctrl+S under name, typed into the dialog, and
    waits until the dialog has closed."""
    viewer.key("ctrl+s")
    dialog = x.wait_for(lambda: x.windows_named("Save View As", viewer.process.pid), 10,
                        'the window "Save View As"')[0]
    x.activate(dialog)
    x.key("ctrl+a")
    x.run("xdotool", "type", "--delay", "20", name)
    x.key("Return")
    x.wait_for(lambda: not x.windows_named("Save View As", viewer.process.pid), 10, "the dialog to close")


def clipboard_image():
    """The image on the clipboard, as xclip reads it; None while there is none."""
    got = subprocess.run(["xclip", "-selection", "clipboard", "-target", "image/png", "-out"], capture_output=True,
                         timeout=20)
    return decoded(got.stdout) if got.returncode == 0 and got.stdout else None


class KeepingTheViewTest(ViewerCase):
    """Save View As (Ctrl+S) and Copy View (Ctrl+C), also from the system
    menu: the frame as shown, and texts that render it again."""

    def test_a_saved_view_is_the_screen_and_its_texts_render_it_again(self):
        elsewhere = os.path.join(self.tmp.name, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        folder = os.path.dirname(os.path.abspath(self.lightfield))
        # Started in another folder: a bare name saves into the light
        # field's, where the dialog starts.
        with Viewer(self.lightfield, cwd=elsewhere) as viewer:
            viewer.wait_settled()
            v = viewer.view
            f = frame_on_screen(viewer, self.lightfield)
            # Focal Distance 6, seen on the screen once the render thread has
            # it: the converged image at 6. The passes then start over at 6,
            # from wherever the aperture generator has got to by then.
            converged = shown(self.lightfield, v.width, v.height, "--converged", "--focus", "6")
            switch_converged_view(viewer)
            viewer.key("alt+f", "Right")
            self.assertViewBecomes(viewer, converged, "the converged image at Focal Distance 6")
            switch_converged_view(viewer)
            x.wait_for(lambda: viewer.view_image().data != converged.data, 20, "the passes at Focal Distance 6")
            cases = [
                ("passes", None),
                ("converged", lambda: switch_converged_view(viewer)),
                ("pinhole", lambda: (switch_converged_view(viewer), viewer.key("alt+n"))),
                # The passes once more, after the converged image: still exactly mirelo-render's.
                ("passes again", lambda: viewer.key("alt+n")),
            ]
            for name, prepare in cases:
                with self.subTest(view=name):
                    if prepare:
                        prepare()
                    if name == "converged":
                        self.assertViewBecomes(viewer, converged, "the converged image")
                    elif name == "pinhole":
                        still = pinhole(self.lightfield, v, "--focus", "6")
                        self.assertViewBecomes(viewer, still, "the pinhole view")
                    elif name == "passes again":
                        x.wait_for(lambda: viewer.view_image().data != still.data, 20, "the passes to show again")
                    file_name = name.replace(" ", "-") + ".png"
                    save_view(viewer, file_name)
                    path = os.path.join(folder, file_name)
                    x.wait_for(lambda: os.path.exists(path), 10, f"{path} to be written")
                    with open(path, "rb") as png:
                        image = decoded(png.read())
                    self.assertEqual((image.width, image.height), (f.width, f.height), "the frame's size")
                    texts = png_texts(path)
                    expected = {"Light Field": os.path.abspath(self.lightfield), "Depth of Field": "1",
                                "Focal Distance": "6", "Translate X": "50", "Translate Y": "50",
                                "Enable Interpolation": "on", "Enable Depth of Field": "off" if name == "pinhole"
                                else "on"}
                    self.assertEqual({k: texts.get(k) for k in expected}, expected, f"the texts: {texts}")
                    if name == "converged":
                        self.assertEqual(texts.get("Passes"), "converged")
                        self.assertNotIn("Seed", texts)
                    else:
                        self.assertGreaterEqual(int(texts["Passes"]), 1)
                        int(texts["Seed"])
                    again = render_again(texts["Command"])
                    count, first = again.differences(image)
                    self.assertEqual(count, 0, f"{texts['Command']} renders {count} pixels otherwise; first at "
                                               f"(x, y, again, saved) {first}")
                    if not name.startswith("passes"):  # a view that stays: the screen still shows what was saved
                        seen = x.screenshot(f)
                        self.assertEqual(seen.differences(image)[0], 0, "the saved image is not the screen's")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)
        self.assertEqual(os.listdir(elsewhere), [], "written into the viewer's own folder")

    def test_copy_view_and_the_system_menu(self):
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            v = viewer.view
            f = frame_on_screen(viewer, self.lightfield)
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the pinhole view")
            viewer.key("ctrl+c")
            copied = x.wait_for(clipboard_image, 10, "an image on the clipboard")
            self.assertEqual(copied.data, x.screenshot(f).data, "the clipboard's image is not the screen's")

            # The menu's items, by their mnemonics: Copy View, Save View As and Open.
            viewer.key("alt+t", "Right", "Right")
            expected = pinhole(self.lightfield, v, "--translate-x", "52")
            self.assertViewBecomes(viewer, expected, "translate X 52")
            open_system_menu(viewer)
            x.key("v")
            copied = x.wait_for(lambda: (lambda c: c if c and c.data != copied.data else None)(clipboard_image()), 10,
                                "the image at translate X 52 on the clipboard")
            self.assertEqual(copied.data, x.screenshot(f).data, "the clipboard's image is not the screen's")
            for key, title in (("s", "Save View As"), ("o", "Open")):
                with self.subTest(item=title):
                    open_system_menu(viewer)
                    x.key(key)
                    dialog = x.wait_for(lambda: x.windows_named(title, viewer.process.pid), 10,
                                        f'the window "{title}"')[0]
                    x.activate(dialog)
                    x.key("Escape")
                    x.wait_for(lambda: not x.windows_named(title, viewer.process.pid), 10, "the dialog to close")
            self.assertViewBecomes(viewer, expected, "the view after the dialogs")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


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
            self.assertViewBecomes(viewer, shown(self.lightfield, v.width, v.height, "--depth-of-field", "off",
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


def limited(limit):
    """The command prefix that runs a program under limit, a prlimit option
    such as "--nproc=8", as an unprivileged user: root is exempt from the
    limit on processes."""
    prefix = ["prlimit", limit, "--"]
    if os.geteuid() == 0:
        prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *prefix]
    return prefix


def readable_copy(tmp, path):
    """path copied into a folder that anyone may read, for a viewer run as
    another user."""
    os.chmod(tmp, 0o755)
    copy = os.path.join(tmp, os.path.basename(path))
    with open(path, "rb") as f, open(copy, "wb") as out:
        out.write(f.read())
    os.chmod(copy, 0o644)
    return copy


class LimitsTest(ViewerCase):
    """The viewer under limits on its memory and on the threads it may start:
    wherever a thread cannot start or a buffer cannot be had, the view is
    grey or the picture, and the dialog answers its keys and closes."""

    # Below 600 MB the OpenGL driver cannot load, and the grey view takes
    # the place of the GL window this test finds the view by (NoContextTest
    # covers that view).
    LIMITS = ["--as=600000000", "--as=800000000", "--as=1000000000", "--as=1500000000",
              "--nproc=3", "--nproc=8", "--nproc=24"]

    def test_limited_viewer_stays_responsive_and_closes(self):
        with tempfile.TemporaryDirectory() as tmp:
            lightfield = readable_copy(tmp, self.lightfield)
            for limit in self.LIMITS:
                with self.subTest(limit=limit):
                    self.check_limited_viewer(lightfield, limit)

    def check_limited_viewer(self, lightfield, limit):
        try:
            viewer = Viewer(lightfield, prefix=limited(limit))
        except ViewerEnded as ended:
            # Without a thread to draw with, it says so and ends.
            self.assertEqual(ended.status, 1, str(ended))
            self.assertIn(b"cannot start a thread to draw", ended.output, str(ended))
            return
        with viewer:
            v = viewer.view

            def grey_or_picture():
                seen = viewer.view_image()
                return seen.data == grey(v).data or not seen.uniform()
            try:
                x.wait_for(grey_or_picture, 20, "grey or the picture")
            except AssertionError:
                self.fail(f"the view shows one colour, {viewer.view_image().pixel(0, 0)}, neither grey nor the picture")
            # A check box's repaint while the render thread reads the
            # controls, then the close.
            viewer.key("alt+n")
            viewer.key("alt+e")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(timeout=20), 0, viewer.output.decode(errors="replace"))


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read()
    except OSError:
        return b""


def pinhole(lightfield, view, *options):
    """The frame without depth of field, which every pass repeats."""
    return shown(lightfield, view.width, view.height, "--depth-of-field", "off", "--passes", "1", *options)


def make_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def views_folder(tmp, lightfield, name):
    """lightfield's views as a camera-array folder, and the file packing it gives."""
    folder = os.path.join(tmp, name)
    subprocess.run([TOOLS["pack"], "--unpack", lightfield, "-o", folder], check=True, capture_output=True, timeout=120)
    os.remove(os.path.join(folder, "mirelo-pack.json"))
    packed = os.path.join(tmp, name + ".lf")
    subprocess.run([TOOLS["pack"], folder, "-o", packed], check=True, capture_output=True, timeout=120)
    return folder, packed


def array_file(tmp, lightfield, kind, name):
    """lightfield's views as an array file of kind (see tests/tools/write_array_files.py)."""
    path = os.path.join(tmp, name)
    subprocess.run([TOOLS["array_python"], TOOLS["array_writer"], lightfield, kind, path],
                   check=True, capture_output=True, timeout=120)
    return path


def sample(tmp, name, cameras, size):
    path = os.path.join(tmp, name)
    subprocess.run([TOOLS["sample"], path, "--cameras", cameras, "--size", size],
                   check=True, capture_output=True, timeout=120)
    return path


class OpeningCase(ViewerCase):
    """A second light field, a folder of views, an image and a file that is
    not a light field, to open in a running viewer."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        tmp = cls.tmp.name
        cls.other = sample(tmp, "other.lf", "5x5", "64x48")
        cls.folder, cls.packed = views_folder(tmp, cls.other, "views")
        # A name that is not valid UTF-8 (byte 0xff), as Python keeps it.
        cls.odd_folder, _ = views_folder(tmp, cls.other, "views\udcff")
        cls.image = os.path.join(cls.folder, "out_00_00.png")
        cls.array = array_file(tmp, cls.other, "hdf5-float", "views.h5")
        cls.broken = make_file(os.path.join(tmp, "broken.lf"), b"not a light field")


def dismiss_message_box(viewer, title):
    """Waits for the viewer's message box titled title, checks that it shows
    its text, and closes it with Enter."""
    box = x.wait_for(lambda: x.windows_named(title, viewer.process.pid), 20, f'the message box "{title}"')[0]
    g = x.geometry(box)
    x.wait_for(lambda: dark_pixels(x.screenshot(g)) > 20, 10, f'the text of the message box "{title}"')
    x.activate(box)
    x.key("Return")
    x.wait_for(lambda: not x.windows_named(title, viewer.process.pid), 10, f'the message box "{title}" to close')


def reasons(viewer):
    """The lines the viewer wrote of its own, once it has ended."""
    return [line for line in viewer.output.decode(errors="replace").splitlines() if line.startswith("mirelo:")]


class DropTest(OpeningCase):
    def test_dropped_files_replace_the_light_field_and_failures_keep_it(self):
        with Viewer(self.lightfield) as viewer:
            v = viewer.view
            viewer.key("alt+n")  # depth of field off: each pass is the same frame
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the light field at start-up")
            # Each drop that opens shows something other than the one before
            # it; one that fails says so in a message box and keeps the view.
            cases = [
                ("a light field file", [self.other], pinhole(self.other, v), None),
                ("a folder of views, as its packed file", [self.folder], pinhole(self.packed, v), None),
                ("a file that is no light field", [self.broken], pinhole(self.packed, v), "Cannot open broken.lf"),
                ("a light field file again", [self.lightfield], pinhole(self.lightfield, v), None),
                ("a folder whose name is not UTF-8", [self.odd_folder], pinhole(self.packed, v), None),
                ("two light field files: no views", [self.lightfield, self.other], pinhole(self.packed, v),
                 "Cannot open 2 files"),
                ("an HDF5 file of the folder's views, as the folder", [self.array], pinhole(self.packed, v), None),
            ]
            for name, paths, expected, box in cases:
                with self.subTest(drop=name):
                    viewer.drop(*paths)
                    if box:
                        dismiss_message_box(viewer, box)
                    self.assertViewBecomes(viewer, expected, f"after dropping {name}")
                    self.assertEqual(x.windows_named(TITLE, viewer.process.pid), [viewer.window],
                                     "the viewer keeps its one window and its title")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)
        # The reasons of the failures, in the tools' words.
        said = reasons(viewer)
        self.assertEqual(len(said), 2, said)
        self.assertTrue(said[0].startswith(f"mirelo: {self.broken} holds no light field samples"), said)
        self.assertTrue(said[1].startswith(f"mirelo: {self.tmp.name} holds no images"), said)


class OpenDialogTest(OpeningCase):
    def test_ctrl_o_opens_what_is_typed(self):
        with Viewer(self.lightfield) as viewer:
            v = viewer.view
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the light field at start-up")
            cases = [
                ("a light field file's path", self.other, pinhole(self.other, v)),
                ("Escape: nothing opens", None, pinhole(self.other, v)),
                ("a folder's path", self.folder, pinhole(self.packed, v)),
                ("an unreadable file's path: the view stays", self.broken, pinhole(self.packed, v)),
            ]
            for name, path, expected in cases:
                with self.subTest(typed=name):
                    viewer.key("ctrl+o")
                    dialog = x.wait_for(lambda: x.windows_named("Open", viewer.process.pid), 10,
                                        'the window "Open"')[0]
                    x.activate(dialog)
                    if path is None:
                        x.key("Escape")
                    else:
                        x.run("xdotool", "type", "--delay", "20", path)
                        x.key("Return")
                    x.wait_for(lambda: not x.windows_named("Open", viewer.process.pid), 10, "the dialog to close")
                    if path == self.broken:
                        dismiss_message_box(viewer, "Cannot open broken.lf")
                    self.assertViewBecomes(viewer, expected, f"after {name}")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)
        said = reasons(viewer)
        self.assertEqual(len(said), 1, said)
        self.assertTrue(said[0].startswith(f"mirelo: {self.broken} holds no light field samples"), said)

    def test_ctrl_o_opens_several_views_chosen_together(self):
        # The four views of a 2 x 2 light field, named in the dialog at once.
        small = sample(self.tmp.name, "two.lf", "2x2", "32x24")
        folder, packed = views_folder(self.tmp.name, small, "two-views")
        # The dialog starts in the folder of the light field shown: put one
        # beside the views.
        shown_first = os.path.join(folder, "shown.lf")
        shutil.copyfile(self.lightfield, shown_first)
        with Viewer(shown_first) as viewer:
            v = viewer.view
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the light field at start-up")
            viewer.key("ctrl+o")
            dialog = x.wait_for(lambda: x.windows_named("Open", viewer.process.pid), 10, 'the window "Open"')[0]
            x.activate(dialog)
            names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
            x.run("xdotool", "type", "--delay", "20", " ".join(f'"{n}"' for n in names))
            x.key("Return")
            x.wait_for(lambda: not x.windows_named("Open", viewer.process.pid), 10, "the dialog to close")
            self.assertViewBecomes(viewer, pinhole(packed, v), "the four views chosen together")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


def pack_with(tmp, name, source, *options):
    """source packed by mirelo-pack with options: the file the viewer must show as."""
    out = os.path.join(tmp, name)
    subprocess.run([TOOLS["pack"], source, "-o", out, *options], check=True, capture_output=True, timeout=120)
    return out


LAYOUT = "Layout of the Views"


def answer_layout(viewer_pid, columns=None, rows=None, keys=("Return",)):
    """Waits for the layout window of viewer_pid; gives it columns and rows
    when given (else keeps its guess), then presses keys."""
    window = x.wait_for(lambda: x.windows_named(LAYOUT, viewer_pid), 20, f'the window "{LAYOUT}"')[0]
    x.activate(window)
    if columns is not None:
        # Alt+V is the views across, Alt+O the views down.
        for key, value in (("alt+v", columns), ("alt+o", rows)):
            x.key(key, "ctrl+a", "BackSpace")
            x.run("xdotool", "type", "--delay", "20", str(value))
    x.key(*keys)
    x.wait_for(lambda: not x.windows_named(LAYOUT, viewer_pid), 20, "the layout window to close")


class MosaicTest(ViewerCase):
    """One image holding the sample's 9 x 9 views, tiled row by row."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        tmp = cls.tmp.name
        views = os.path.join(tmp, "views")
        subprocess.run([TOOLS["pack"], "--unpack", cls.lightfield, "-o", views],
                       check=True, capture_output=True, timeout=120)
        cls.mosaic = os.path.join(tmp, "mosaic.png")
        tiles = sorted(os.path.join(views, n) for n in os.listdir(views) if n.endswith(".png"))
        subprocess.run(["montage", *tiles, "-tile", "9x9", "-geometry", "+0+0", cls.mosaic],
                       check=True, capture_output=True, timeout=120)

    def test_the_importers_options_open_a_mosaic_as_its_packed_file(self):
        cases = [
            (["--mosaic=9x9"], ["--mosaic", "9x9"]),
            (["--mosaic=9x9", "--flip-x", "--transpose"], ["--mosaic", "9x9", "--flip-x", "--transpose"]),
            (["--size=48x40", "--mosaic=9x9", "--crop=8,8,80,80"],
             ["--mosaic", "9x9", "--crop", "8,8,80,80", "--size", "48x40"]),
        ]
        for i, (given, packed_with) in enumerate(cases):
            packed = pack_with(self.tmp.name, f"mosaic{i}.lf", self.mosaic, *packed_with)
            with self.subTest(options=given), Viewer(*given, self.mosaic) as viewer:
                viewer.key("alt+n")
                self.assertViewBecomes(viewer, pinhole(packed, viewer.view), f"mirelo {' '.join(given)} mosaic.png")
                viewer.key("alt+t", "Right", "Right")
                self.assertViewBecomes(viewer, pinhole(packed, viewer.view, "--translate-x", "52"),
                                       "translate X 52")
                viewer.key("Escape")
                self.assertEndsQuietly(viewer)

    def test_an_image_without_a_layout_opens_as_its_pixels_tell(self):
        packed = pack_with(self.tmp.name, "mosaic.lf", self.mosaic, "--mosaic", "9x9")
        with Viewer(self.mosaic) as viewer:
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(packed, viewer.view), "the mosaic found from its pixels")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)
        said = XLIB_SEQUENCE_LOST.sub("", viewer.output.decode(errors="replace")).splitlines()
        self.assertEqual(said, [f"mirelo: {self.mosaic}: mosaic, 9 \u00d7 9 views, found from the image"])

    def test_an_image_whose_pixels_cannot_tell_asks_for_its_layout(self):
        # Noise: no views repeat in it, so the layout window asks, with no numbers.
        noise = os.path.join(self.tmp.name, "noise.png")
        subprocess.run(["convert", "-size", "288x288", "xc:", "+noise", "Random", "-depth", "8", noise],
                       check=True, capture_output=True, timeout=120)
        packed = pack_with(self.tmp.name, "noise.lf", noise, "--mosaic", "3x3")
        process = subprocess.Popen([TOOLS["mirelo"], noise], env=viewer_environment(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            answer_layout(process.pid, 3, 3)
            window = x.wait_for(lambda: x.windows_named(TITLE, process.pid), 20, f'the window "{TITLE}"')[0]
            x.activate(window)
            x.key("alt+n")
            view = min((g for _, g in x.children(window) if g.width > 32 and g.height > 32), key=lambda g: (g.x, g.y))
            expected = pinhole(packed, view)
            seen = x.wait_for(lambda: x.screenshot(view).data == expected.data, 30, "the noise as its packed file")
            self.assertTrue(seen)
            x.activate(window)
            x.key("Escape")
            out, err = process.communicate(timeout=20)
            self.assertEqual((process.returncode, out + err), (0, b""))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(10)
        # A cancel there is a cancel of the start-up: the program ends quietly.
        process = subprocess.Popen([TOOLS["mirelo"], noise], env=viewer_environment(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            answer_layout(process.pid, keys=("Escape",))
            out, err = process.communicate(timeout=20)
            self.assertEqual((process.returncode, out + err), (0, b""))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(10)


class ManyViewsTest(OpeningCase):
    """Files dropped together are the views of one light field."""

    def test_views_dropped_together_open_as_their_folder(self):
        tmp = self.tmp.name
        folder, packed = views_folder(tmp, self.lightfield, "nine")
        views = sorted(os.path.join(folder, n) for n in os.listdir(folder))
        extra = [make_file(os.path.join(folder, "notes.txt"), b"not a view"), os.path.join(folder, "x.lf")]
        subprocess.run(["cp", self.broken, extra[1]], check=True)
        # The same views under names that tell no layout: a grid, row by row.
        plain = os.path.join(tmp, "plain")
        os.mkdir(plain)
        for i, view in enumerate(views):
            os.link(view, os.path.join(plain, f"view{i + 1}.png"))
        plain_views = [os.path.join(plain, f"view{i + 1}.png") for i in range(len(views))]
        with Viewer(self.other) as viewer:
            v = viewer.view
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.other, v), "the light field at start-up")
            # Each case opens the packed folder, or fails and keeps the view.
            cases = [
                ("81 views", views, None),
                ("a mixed set: the views, a text and a light field file", views + extra, None),
                ("a set with a gap: the view of row 4, column 4 left out",
                 [p for p in views if not p.endswith("out_04_04.png")], "Cannot open 80 files"),
                ("81 views named without their places: the grid guessed", plain_views, LAYOUT),
            ]
            for name, paths, window in cases:
                with self.subTest(drop=name):
                    if window == LAYOUT or not window:
                        viewer.drop(self.other)
                        self.assertViewBecomes(viewer, pinhole(self.other, v), "another light field between")
                    expected = viewer.view_image() if window and window != LAYOUT else pinhole(packed, v)
                    viewer.drop(*paths)
                    if window == LAYOUT:
                        answer_layout(viewer.process.pid)
                    elif window:
                        dismiss_message_box(viewer, window)
                    self.assertViewBecomes(viewer, expected, f"after dropping {name}")
            viewer.key("Escape")
            self.assertEqual(viewer.wait_exit(), 0)
        self.assertEqual(reasons(viewer), [f"mirelo: {folder}/out_04_04.png is missing: the view of row 4, column 4 "
                                           "of the 9 x 9 grid"])


class StartUpReasonTest(OpeningCase):
    def test_an_unreadable_light_field_at_start_up_shows_grey_and_says_why_on_one_line(self):
        missing = os.path.join(self.tmp.name, "missing.lf")
        cases = [
            ([missing], f"mirelo: cannot read {missing}: "),
            ([self.broken], f"mirelo: {self.broken} holds no light field samples: "),
            (["--grid=3x3", self.folder], f"mirelo: {self.folder} holds 25 images, but a grid of 3 x 3 needs 9"),
        ]
        for args, begins in cases:
            with self.subTest(args=args), Viewer(*args) as viewer:
                self.assertViewBecomes(viewer, grey(viewer.view), "the view with no light field")
                viewer.key("Escape")
                self.assertEqual(viewer.wait_exit(), 0)
                said = XLIB_SEQUENCE_LOST.sub("", viewer.output.decode(errors="replace")).splitlines()
                self.assertEqual(len(said), 1, said)
                self.assertTrue(said[0].startswith(begins), said)


class ScaleTest(ViewerCase):
    def test_scale_two_doubles_the_view_and_it_stays_the_core_render(self):
        with Viewer(self.lightfield) as plain:
            w, h = plain.view.width, plain.view.height
            dialog = x.geometry(plain.window)
        for scale, expected_size in (("2", (2 * w, 2 * h)), ("1.5", None)):
            with self.subTest(scale=scale), Viewer(f"--scale={scale}", self.lightfield) as viewer:
                v = viewer.view
                if expected_size:
                    self.assertEqual((v.width, v.height), expected_size, f"the view at --scale={scale}")
                    # The dialog around it too, to a pixel or two of the rounding of its parts.
                    g = x.geometry(viewer.window)
                    self.assertLessEqual(abs(g.width - 2 * dialog.width), 2, f"{g} against {dialog}")
                    self.assertLessEqual(abs(g.height - 2 * dialog.height), 2, f"{g} against {dialog}")
                else:
                    self.assertGreater(v.width, w)
                viewer.key("alt+n")
                self.assertViewBecomes(viewer, pinhole(self.lightfield, v), f"the view at --scale={scale}")
                viewer.key("alt+t", "Right")
                self.assertViewBecomes(viewer, pinhole(self.lightfield, v, "--translate-x", "51"), "translate X 51")
                viewer.key("Escape")
                self.assertEndsQuietly(viewer)

    def test_a_wrong_option_ends_with_status_2_before_any_window(self):
        for args in (["--grid", "9x9", self.lightfield], ["--scale=0", self.lightfield], ["--mosaic=9", "x.png"]):
            with self.subTest(args=args):
                process = subprocess.Popen([TOOLS["mirelo"], *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                out, err = process.communicate(timeout=20)
                self.assertEqual(process.returncode, 2, err)
                self.assertIn(b"Try 'mirelo --help'.", err)


# Locales whose decimal separator is a comma, where a C library's strtod
# stops at the '.' of "90.0".
COMMA_LOCALES = ("de_DE.UTF-8", "fr_FR.UTF-8")


def in_locale(name):
    return {"LANG": name, "LC_ALL": name}


def pack(folder, output):
    subprocess.run([TOOLS["pack"], folder, "-o", output], check=True, capture_output=True, timeout=120,
                   env={**os.environ, "LC_ALL": "C"})
    return output


class LocaleTest(ViewerCase):
    """The viewer imports folders whose files hold numbers (parameters.cfg,
    mirelo-pack.json) as mirelo-pack does, whatever the user's locale."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        tmp = cls.tmp.name
        # An unpacked folder: its mirelo-pack.json holds the header's floats,
        # so packing it gives the sample file again.
        cls.unpacked = os.path.join(tmp, "unpacked")
        subprocess.run([TOOLS["pack"], "--unpack", cls.lightfield, "-o", cls.unpacked],
                       check=True, capture_output=True, timeout=120)
        # The same with the floats as a reader that stops at the '.' takes
        # them: 0.5 as 0, -11.875 as -11.
        misread = os.path.join(tmp, "misread")
        subprocess.run(["cp", "-r", cls.unpacked, misread], check=True)
        with open(os.path.join(misread, "mirelo-pack.json")) as f:
            json = f.read()
        with open(os.path.join(misread, "mirelo-pack.json"), "w") as f:
            f.write("".join(line.split(".")[0] + ("," if line.rstrip().endswith(",") else "") + "\n"
                            for line in json.splitlines()))
        cls.misread = pack(misread, os.path.join(tmp, "misread.lf"))

        # A benchmark folder of the same views, its disparities in decimals.
        cls.benchmark = os.path.join(tmp, "benchmark")
        os.mkdir(cls.benchmark)
        for row in range(9):
            for column in range(9):
                os.link(os.path.join(cls.unpacked, f"out_{row:02d}_{column:02d}.png"),
                        os.path.join(cls.benchmark, f"input_Cam{row * 9 + column:03d}.png"))
        with open(os.path.join(cls.benchmark, "parameters.cfg"), "w") as f:
            f.write("[intrinsics]\nfocal_length_mm = 100.0\n[extrinsics]\nnum_cams_x = 9\nnum_cams_y = 9\n"
                    "baseline_mm = 90.0\nfocus_distance_m = 3.5\n[meta]\ndisp_min = -0.75\ndisp_max = 1.25\n")
        cls.benchmark_packed = pack(cls.benchmark, os.path.join(tmp, "benchmark.lf"))

    def test_imported_views_are_the_same_in_a_locale_with_a_decimal_comma(self):
        for locale in COMMA_LOCALES:
            for folder, packed in ((self.benchmark, self.benchmark_packed), (self.unpacked, self.lightfield)):
                with self.subTest(locale=locale, folder=os.path.basename(folder)):
                    with Viewer(folder, env=in_locale(locale)) as viewer:
                        viewer.key("alt+n")
                        self.assertViewBecomes(viewer, pinhole(packed, viewer.view),
                                               f"{folder} under {locale}, without depth of field")
                        viewer.key("alt+t", "Right", "Right")
                        self.assertViewBecomes(viewer, pinhole(packed, viewer.view, "--translate-x", "52"),
                                               f"{folder} under {locale}, translate X 52")
                        viewer.key("Escape")
                        self.assertEndsQuietly(viewer)

    def test_the_focus_of_an_unpacked_folder_is_the_same_in_a_locale_with_a_decimal_comma(self):
        # The header floats set only the aperture's focus: with depth of
        # field on, the view converges to the packed file's render, not to
        # that of the floats misread.
        with Viewer(self.lightfield) as probe:
            w, h = probe.view.width, probe.view.height
        right = shown(self.lightfield, w, h, "--passes", "64", "--seed", "1")
        wrong = shown(self.misread, w, h, "--passes", "64", "--seed", "1")
        self.assertGreater(right.mean_abs_difference(wrong), 1.0, "the misread floats must show")
        for locale in COMMA_LOCALES:
            with self.subTest(locale=locale):
                started = int(time.time())
                with Viewer(self.unpacked, env=in_locale(locale)) as viewer:
                    early = [shown(self.lightfield, w, h, "--passes", str(passes), "--seed", str(seed))
                             for seed in range(started, int(time.time()) + 1) for passes in (1, 2)]

                    def past_the_first_passes():
                        seen = viewer.view_image()
                        drawn = not seen.uniform()
                        return seen if drawn and all(seen.data != frame.data for frame in early) else None
                    seen = x.wait_for(past_the_first_passes, 60, "the view to show more than its first two passes")
                    self.assertLess(seen.mean_abs_difference(right), seen.mean_abs_difference(wrong),
                                    f"under {locale} the view focuses as the misread floats do")
                    viewer.key("Escape")
                    self.assertEndsQuietly(viewer)


class EndOfOptionsTest(ViewerCase):
    def test_options_of_no_meaning_here_are_ignored(self):
        # The framework's, a bare letter, and long ones the viewer does not know.
        with Viewer("-x", "/p", "-Embedding", "--bogus", "--unpack=x", self.lightfield, "second.lf") as viewer:
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, viewer.view), "the first plain argument")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_a_file_after_the_end_of_options_opens_though_it_starts_with_a_dash(self):
        # Named like an option of the viewer's and of its toolkit's.
        for name in ("-h", "-reverse", "--grid=0"):
            with self.subTest(name=name):
                path = os.path.join(self.tmp.name, name)
                subprocess.run(["cp", self.lightfield, path], check=True)
                with Viewer("--", name, cwd=self.tmp.name) as viewer:
                    viewer.key("alt+n")
                    self.assertViewBecomes(viewer, pinhole(self.lightfield, viewer.view), f"mirelo -- {name}")
                    viewer.key("Escape")
                    self.assertEndsQuietly(viewer)


def drag_pos(start, pixels, extent, sign):
    """A slider's position after a drag, as the viewer computes it: a drag
    across the whole picture spans the slider's range of 0 to 100."""
    moved = pixels * 100 * sign
    steps = (abs(moved) + extent // 2) // extent
    return min(100, max(0, start + (steps if moved >= 0 else -steps)))


def frame_on_screen(viewer, lightfield):
    """Where the view shows the picture of lightfield, on the screen."""
    v = viewer.view
    left, top, w, h = fit_frame(v.width, v.height, image_size(lightfield))
    return x.Geometry(v.x + left, v.y + top, w, h)


def drag(x0, y0, dx, dy):
    """A drag with the left button from (x0, y0) by (dx, dy), in two moves."""
    x.move_pointer(x0, y0)
    x.run("xdotool", "mousedown", "1")
    x.move_pointer(x0 + dx // 2, y0 + dy // 2)
    x.move_pointer(x0 + dx, y0 + dy)
    x.run("xdotool", "mouseup", "1")


class TrueShapeTest(ViewerCase):
    """Every light field keeps its shape: the largest rectangle of it that the
    view holds, centred, grey around it; in it, exactly mirelo-render's frame
    of that size, in either view; and the mouse takes hold of the picture,
    not the grey."""

    def test_each_shape_shows_whole_and_is_dragged_by_its_picture(self):
        tmp = self.tmp.name
        cases = [
            ("1:1", self.lightfield),
            ("2:1", sample(tmp, "wide.lf", "5x5", "128x64")),
            ("1:2", sample(tmp, "tall.lf", "5x5", "64x128")),
            ("much smaller than the view", sample(tmp, "tiny.lf", "3x3", "16x12")),
        ]
        for name, lightfield in cases:
            with self.subTest(shape=name), Viewer(lightfield) as viewer:
                viewer.wait_settled()
                v = viewer.view
                f = frame_on_screen(viewer, lightfield)
                self.assertNotEqual((f.width, f.height), (v.width, v.height), "the premise: a shape not the view's")
                switch_converged_view(viewer)
                self.assertViewBecomes(viewer, shown(lightfield, v.width, v.height, "--converged"),
                                       f"{name}: the converged image")
                switch_converged_view(viewer)
                viewer.key("alt+n")
                self.assertViewBecomes(viewer, pinhole(lightfield, v), f"{name}: the passes without depth of field")

                # A drag spans the picture, not the view; one from the grey
                # moves nothing, which the drag after it would show.
                centre = (f.x + f.width // 2, f.y + f.height // 2)
                grey_side = (v.x + 2, centre[1]) if f.x > v.x else (centre[0], v.y + 2)
                tx, ty = 50, 50
                for start, (fx, fy) in ((centre, (0.25, 0.1)), (grey_side, (0.3, 0.3)), (centre, (-0.1, -0.3))):
                    dx, dy = round(fx * f.width), round(fy * f.height)
                    drag(*start, dx, dy)
                    if start == centre:
                        tx, ty = drag_pos(tx, dx, f.width, -1), drag_pos(ty, dy, f.height, +1)
                self.assertViewBecomes(viewer, pinhole(lightfield, v, "--translate-x", str(tx), "--translate-y",
                                                       str(ty)), f"{name}: dragged to translate X {tx}, Y {ty}")
                viewer.key("Escape")
                self.assertEndsQuietly(viewer)


class MouseTest(ViewerCase):
    def test_dragging_the_view_moves_the_camera(self):
        with Viewer(self.lightfield) as viewer:
            v = viewer.view
            viewer.key("alt+n")
            f = frame_on_screen(viewer, self.lightfield)
            cx, cy = f.x + f.width // 2, f.y + f.height // 2
            g = x.geometry(viewer.window)
            background = (g.x + g.width - 20, g.y + g.height - 10)  # below the sliders
            beside = (v.x + (f.x - v.x) // 2, cy)  # in the grey left of the square picture
            # Drags, in parts of the picture's size, from its centre or from
            # where given; the scene follows the pointer, so a drag to the
            # right lowers Translate X and one down raises Translate Y.
            cases = [
                ("a quarter to the right", None, (0.25, 0)),
                ("a tenth up", None, (0, -0.1)),
                ("left and down, past the view's edges", None, (-1.5, 1.5)),
                ("from the background: no change", background, (-0.5, -0.5)),
                ("from the grey beside the picture: no change", beside, (0.5, 0.2)),
                ("a little right and up", None, (0.13, -0.07)),
            ]
            tx, ty = 50, 50
            for name, start, (fx, fy) in cases:
                with self.subTest(drag=name):
                    x0, y0 = start or (cx, cy)
                    dx, dy = round(fx * f.width), round(fy * f.height)
                    drag(x0, y0, dx, dy)
                    if start is None:
                        tx, ty = drag_pos(tx, dx, f.width, -1), drag_pos(ty, dy, f.height, +1)
                    self.assertViewBecomes(viewer, pinhole(self.lightfield, v, "--translate-x", str(tx),
                                                           "--translate-y", str(ty)),
                                           f"{name}: translate X {tx}, Y {ty}")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_the_wheel_steps_focal_distance(self):
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            reference, slider = focus_slider_looks(viewer)

            def looks():
                return x.screenshot(slider).data
            # Over the view.
            x.move_pointer(*viewer.centre())
            # A notch up (button 4) focuses farther.
            cases = [("two notches up", 4, 2, 7), ("three down", 5, 3, 4), ("six down, past 0", 5, 6, 0),
                     ("twelve up, past 10", 4, 12, 10)]
            for name, button, notches, expected in cases:
                with self.subTest(wheel=name):
                    x.run("xdotool", "click", "--repeat", str(notches), "--delay", "30", str(button))
                    seen = [None]

                    def at_expected():
                        seen[0] = looks()
                        return seen[0] == reference[expected]
                    try:
                        x.wait_for(at_expected, 10, f"Focal Distance {expected}")
                    except AssertionError:
                        matches = [p for p, r in reference.items() if r == seen[0]]
                        self.fail(f"{name}: the slider shows position {matches or 'unknown'}, not {expected}")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


# A point inside each plane of the sample scene, in the centre view's
# coordinates (x right, y up, -0.5 to 0.5; the planes as mirelo-sample makes
# them), and the Focal Distance position whose disparity in focus is nearest
# to the plane's: near (1 px per camera step) 0, middle (0.5) 5, far (0.25)
# 10, and the background (0.125), beyond the far end, 10 as well.
SAMPLE_PLANES = [("near", -0.28, -0.27, 0), ("far", 0.3, 0.3, 10), ("middle", 0.0, -0.2, 5),
                 ("background", 0.45, -0.45, 10)]


def on_picture(frame, x_view, y_view):
    """The screen point where the picture in frame shows the centre view's
    point (x_view, y_view): the frame pixel the renderer looks up there."""
    return (frame.x + round((x_view + 0.5) * frame.width), frame.y + round((0.5 - y_view) * frame.height) - 1)


def time_to_look(connection, area, done, what):
    """Polls the screen in area straight from the X server until done(look)
    holds: the seconds from now to the first look that does, and that look.
    Fails after a few seconds with the last look seen."""
    start = time.monotonic()
    deadline = start + 10 * SLOWDOWN
    while True:
        look = connection.screenshot(area).data
        if done(look):
            return time.monotonic() - start, look
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {deadline - start:.0f} s waiting for {what}", look)


def focus_slider_looks(viewer):
    """How the Focal Distance slider looks at each position, focused; leaves
    it at 5. Starts from the viewer as it settles (the slider unfocused, at 5)
    and presses one key at a time, each look taken once the slider has
    changed from the last and holds still: a look taken before the viewer
    has handled its key would be the last position's again. Returns the
    looks and the slider's area."""
    slider = dialog_rect(viewer, 231, 113, 149, 16)

    def looks():
        return x.screenshot(slider).data

    def after(key, last, what):
        viewer.key(key)
        return x.wait_for(lambda: (lambda a, b: a if a == b != last else None)(looks(), looks()), 10, what)
    focused = after("alt+f", looks(), "the slider to take the focus")
    reference = {0: after("Home", focused, "the slider at 0")}
    for pos in range(1, 11):
        reference[pos] = after("Right", reference[pos - 1], f"the slider at {pos}")
    viewer.key("alt+f", "Home", *["Right"] * 5)
    x.wait_for(lambda: looks() == reference[5], 10, "the slider at 5")
    return reference, slider


class ClickFocusTest(ViewerCase):
    """A click on the picture focuses what it shows there: Focal Distance
    moves to the plane's position within a moment, depth of field comes on,
    and the view is mirelo-render's at those settings; a drag still moves
    the camera and leaves the focus."""

    def test_a_click_on_each_plane_focuses_it_by_the_map(self):
        with Viewer(self.lightfield) as probe:
            w, h = probe.view.width, probe.view.height
        converged = {pos: shown(self.lightfield, w, h, "--converged", "--focus", str(pos)) for pos in (0, 5, 10)}
        pinhole_converged = shown(self.lightfield, w, h, "--converged", "--depth-of-field", "off")
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            reference, slider = focus_slider_looks(viewer)
            switch_converged_view(viewer)
            self.assertViewBecomes(viewer, converged[5], "the converged image at the initial settings")
            # Depth of field off (Alt+N): the first click switches it on.
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole_converged, "the converged image without depth of field")
            viewer.key("alt+f")  # the slider focused again, as its looks were taken
            # The map is made at low priority after the first frame; its
            # thread and its workers go once it is done.
            x.wait_for(lambda: not depth_map_threads(viewer), 120 * SLOWDOWN, "the disparity map")
            f = frame_on_screen(viewer, self.lightfield)
            connection = x.DirectConnection()
            took = []
            try:
                for name, xv, yv, pos in SAMPLE_PLANES:
                    x.move_pointer(*on_picture(f, xv, yv))
                    connection.click()
                    try:
                        took.append(time_to_look(connection, slider, lambda look: look == reference[pos],
                                                 f"Focal Distance {pos}")[0])
                    except AssertionError as e:
                        matches = [p for p, r in reference.items() if r == e.args[1]]
                        self.fail(f"a click on the {name} plane left the slider at {matches or 'unknown'}, "
                                  f"not {pos}")
                    self.assertViewBecomes(viewer, converged[pos], f"focused on the {name} plane")
            finally:
                connection.close()
            self.assertClicksQuick(took, "by the map")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_a_click_before_the_map_is_made_focuses_by_the_sweep(self):
        # Enough cameras and pixels that the map takes a while.
        lightfield = sample(self.tmp.name, "many.lf", "17x17", "160x160")
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            w, h = viewer.view.width, viewer.view.height
            converged = {pos: shown(lightfield, w, h, "--converged", "--focus", str(pos)) for pos in (0, 5, 10)}
            # The converged view first, then the light field to click on:
            # its map starts after its first frame, once the first light
            # field's is done.
            switch_converged_view(viewer)
            self.assertViewBecomes(viewer, shown(self.lightfield, w, h, "--converged"), "the converged image")
            x.wait_for(lambda: not depth_map_threads(viewer), 120 * SLOWDOWN, "the first light field's map")
            viewer.drop(lightfield)
            x.wait_for(lambda: depth_map_threads(viewer), 20 * SLOWDOWN, "the disparity map to be under way")
            f = frame_on_screen(viewer, lightfield)
            slider = dialog_rect(viewer, 231, 113, 149, 16)
            connection = x.DirectConnection()
            took, during, before = [], [], None

            def still_slider_not(last):
                a, b = connection.screenshot(slider).data, connection.screenshot(slider).data
                return a if a == b != last else None
            try:
                for name, xv, yv, pos in SAMPLE_PLANES:
                    # The slider as the last click left it: each click moves
                    # it, and the view may show the new focus before it.
                    before = x.wait_for(lambda: still_slider_not(before), 10, "the slider to show the last click")
                    x.move_pointer(*on_picture(f, xv, yv))
                    during.append(bool(depth_map_threads(viewer)))
                    connection.click()
                    took.append(time_to_look(connection, slider, lambda look: look != before,
                                             f"the slider to move after a click on the {name} plane")[0])
                    # The view, not the slider's looks, tells the position:
                    # exactly the converged image at that focus.
                    self.assertViewBecomes(viewer, converged[pos], f"focused on the {name} plane")
            finally:
                connection.close()
            self.assertTrue(during[0], "the premise: the map was still being made at the first click")
            self.assertClicksQuick(took, f"while the map was made ({sum(during)} of {len(during)})")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def assertClicksQuick(self, took, how):
        figures = ", ".join(f"{1000 * t:.0f}" for t in took)
        print(f"\nms from a click to the slider's move, {how}: {figures}", file=sys.stderr)
        # The best of the clicks, which a busy machine leaves alone, moves
        # the slider within 100 ms; none is slow.
        self.assertLess(min(took), 0.1 * SLOWDOWN, f"ms from click to slider: {figures}")
        self.assertLess(max(took), 1.0 * SLOWDOWN, f"ms from click to slider: {figures}")

    def test_a_drag_moves_the_camera_and_keeps_the_focus(self):
        with Viewer(self.lightfield) as viewer:
            viewer.wait_settled()
            v = viewer.view
            reference, slider = focus_slider_looks(viewer)
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the pinhole view")
            viewer.key("alt+f")  # the slider focused again, as its looks were taken
            f = frame_on_screen(viewer, self.lightfield)
            # From the near plane, a quarter of the picture to the right: the
            # camera moves, depth of field stays off and Focal Distance at 5.
            x0, y0 = on_picture(f, -0.28, -0.27)
            dx = round(0.25 * f.width)
            drag(x0, y0, dx, 0)
            tx = drag_pos(50, dx, f.width, -1)
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v, "--translate-x", str(tx)),
                                   f"dragged to translate X {tx}")
            self.assertEqual(x.screenshot(slider).data, reference[5], "Focal Distance moved with a drag")
            # A click after the drag, on the near plane (moved by two of its
            # pixels), focuses it.
            x.click(x0, y0)
            x.wait_for(lambda: x.screenshot(slider).data == reference[0], 10 * SLOWDOWN, "Focal Distance 0")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


def depth_map_threads(viewer):
    """The viewer's threads that make the disparity map."""
    return [n for n in viewer.thread_names() if n == "mirelo-depth"]


def small_quarantine():
    """The environment for a viewer whose resident memory a test measures:
    under AddressSanitizer freed blocks wait in a quarantine (256 MB unless
    told) that would read as growth, so a small one."""
    return {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=16"]))}


def noise_folder(tmp):
    """A folder of 25 x 25 views of 512 x 512 pixels of 16-bit noise (one
    image, linked under every name): an import that takes seconds to decode
    on one core."""
    folder = os.path.join(tmp, "noise")
    os.mkdir(folder)
    first = os.path.join(folder, "out_00_00.png")
    subprocess.run(["convert", "-size", "512x512", "xc:", "+noise", "Random", "-depth", "16", first],
                   check=True, capture_output=True, timeout=60)
    for r in range(25):
        for c in range(25):
            if (r, c) != (0, 0):
                os.link(first, os.path.join(folder, f"out_{r:02}_{c:02}.png"))
    return folder


# A viewer on one core: the noise folder's import then takes seconds however
# many cores the machine has, long enough to be seen and cancelled.
ONE_CORE = ("taskset", "-c", "0")


class SlowLoadTest(ViewerCase):
    LOADING = "Loading"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.slow = noise_folder(cls.tmp.name)
        cls.other = sample(cls.tmp.name, "other.lf", "5x5", "64x48")

    def cancel(self, how, pid):
        """Cancels the loading window of pid, by Escape or by its Cancel button."""
        window = x.wait_for(lambda: x.windows_named(self.LOADING, pid), 20, f'the window "{self.LOADING}"')[0]
        # Where the window manager leaves it: the window is centred again once framed.
        last = [None]

        def settled():
            g = x.geometry(window)
            same, last[0] = repr(g) == repr(last[0]), g
            return g if same and x.focused_window() == window else None
        g = x.wait_for(settled, 10, "the loading window to settle")
        self.assertGreater(dark_pixels(x.screenshot(x.Geometry(g.x, g.y, g.width, g.height // 3))), 20,
                           "the loading window shows no text")
        if how == "Escape":
            x.activate(window)
            x.key("Escape")
        else:  # the Cancel button, at (163, 43, 50, 14) of the 220 x 64 units of the window
            ux, uy = g.width / 220, g.height / 64
            # The pointer comes onto the button as a hand moves it: a window
            # that appears under a still pointer misses its first click.
            x.move_pointer(g.x + 5, g.y + 5)
            x.click(round(g.x + (163 + 25) * ux), round(g.y + (43 + 7) * uy))
        x.wait_for(lambda: not x.windows_named(self.LOADING, pid), 20, "the loading window to close")

    def test_cancelling_at_start_up_ends_the_program(self):
        for how in ("Escape", "the Cancel button"):
            with self.subTest(cancel=how):
                process = subprocess.Popen([*ONE_CORE, TOOLS["mirelo"], self.slow], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                try:
                    self.cancel(how, process.pid)
                    out, err = process.communicate(timeout=20)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait(10)
                self.assertEqual(process.returncode, 0)
                self.assertEqual(out + err, b"", "a cancel is no error")

    def test_cancelling_a_later_open_keeps_the_view(self):
        with Viewer(self.lightfield, env=small_quarantine(), prefix=ONE_CORE) as viewer:
            v = viewer.view
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the light field at start-up")
            resident = viewer.status("VmRSS")
            for how in ("Escape", "the Cancel button"):
                with self.subTest(cancel=how):
                    viewer.drop(self.slow)
                    self.cancel(how, viewer.process.pid)
                    self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "the view after a cancel")
                    # The import's half-filled samples (491 MB) are gone.
                    self.assertLess(viewer.status("VmRSS"), resident + 100_000, "kB resident after the cancel")
                    viewer.drop(self.other)
                    self.assertViewBecomes(viewer, pinhole(self.other, v), "opening another after a cancel")
                    viewer.drop(self.lightfield)
                    self.assertViewBecomes(viewer, pinhole(self.lightfield, v), "opening the first again")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


class ReplaceManyTest(ViewerCase):
    def test_fifty_replacements_mid_pass_keep_threads_and_memory_bounded(self):
        tmp = self.tmp.name
        # Light fields of 9 MB: one kept for each replacement would show.
        files = [sample(tmp, "a.lf", "9x9", "192x192"), sample(tmp, "b.lf", "9x9", "200x184")]
        with Viewer(files[0], env=small_quarantine()) as viewer:
            v = viewer.view
            viewer.wait_settled()
            # Counted while the render thread runs: between a drop and its
            # opening there is none for a moment.
            threads = viewer.threads()
            # Depth of field on: the render thread is always inside a pass.
            for i in range(4):
                viewer.drop(files[i % 2])
            resident = viewer.status("VmRSS")
            for i in range(50):
                viewer.drop(files[i % 2])
            viewer.key("alt+n")
            self.assertViewBecomes(viewer, pinhole(files[1], v), "the last file dropped")
            # The last file's disparity map, a one-off after its first frame.
            x.wait_for(lambda: not depth_map_threads(viewer), 120 * SLOWDOWN, "the disparity map")
            x.wait_for(lambda: viewer.threads() <= threads, 10,
                       f"the threads to come back to {threads} (now {viewer.threads()})")
            growth = int(os.environ.get("MIRELO_TEST_GROWTH_KB", "40000"))
            self.assertLess(viewer.status("VmRSS"), resident + growth, "kB resident after 50 more replacements")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)


def cpu_seconds(pid):
    """The processor time pid has used so far, all its threads together."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def cpu_share(viewer, seconds=3.0):
    """The viewer's processor time over the next seconds of wall time, in
    cores, once the disparity map that it makes after the first frame, a
    one-off at low priority, is made."""
    x.wait_for(lambda: not depth_map_threads(viewer), 120 * SLOWDOWN, "the disparity map")
    pid = viewer.process.pid
    cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)  # the stretch measured, not a wait for anything
    return (cpu_seconds(pid) - cpu) / (time.monotonic() - start)


def light_field_header(counts, refocus_numerator=0.5):
    """A light field file's 40-byte header: the counts (s, t, u, v), then
    the parameters of the sample light field but for the refocus numerator."""
    return struct.pack("<4i6f", *counts, 1.0, refocus_numerator, 1.0, 1.0, -11.875, 11.875)


def edge_camera_field(path):
    """9 x 9 cameras that see one picture, but for the cameras of the first
    column, which see another; nothing is refocused (a numerator of 0). With
    interpolation off, a depth of field ray reaches that column only at aperture
    size 1, so at size 2 every pass repeats the pinhole frame exactly."""
    picture = b"".join(bytes((2 * s, 2 * t, 100)) for t in range(96) for s in range(96))
    other = b"".join(bytes((255 - 2 * s, 40, 250)) for t in range(96) for s in range(96))
    cameras = b"".join(other if u == 0 else picture for v in range(9) for u in range(9))
    return make_file(path, light_field_header((96, 96, 9, 9), refocus_numerator=0.0) + cameras)


class PacingTest(ViewerCase):
    """The render loop spends the processor only on passes that can change the view."""

    def test_an_idle_pinhole_view_costs_little_and_stays_drawn(self):
        with Viewer(self.lightfield) as viewer:
            v = viewer.view
            viewer.wait_settled()
            viewer.key("alt+n")
            expected = pinhole(self.lightfield, v)
            self.assertViewBecomes(viewer, expected, "the pinhole view")
            share = cpu_share(viewer)
            self.assertLess(share, 0.10 * SLOWDOWN, "cores used by a pinhole view that cannot change")

            # Another window over the view (the window manager puts its frame
            # where asked), then gone: the view is drawn again though no pass
            # has anything new to show.
            cover = subprocess.Popen(["xmessage", "-title", "Cover", "-bg", "red", "-geometry",
                                      f"{v.width + 40}x{v.height + 60}+{v.x - 20}+{v.y - 40}", "covering the view"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                covered = lambda: viewer.view_image().differences(expected)[0] > v.width * v.height // 2
                x.wait_for(lambda: x.windows_named("Cover") and covered(), 20, "another window to cover the view")
            finally:
                cover.kill()
                cover.wait(10)
            self.assertViewBecomes(viewer, expected, "the view once uncovered")

            # The controls are still read: a step of Translate X shows at once.
            viewer.key("alt+t", "Right")
            self.assertViewBecomes(viewer, pinhole(self.lightfield, v, "--translate-x", "51"), "translate X 51")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_a_settled_aperture_view_slows_down_until_a_setting_changes(self):
        lightfield = edge_camera_field(os.path.join(self.tmp.name, "edge.lf"))
        with Viewer(lightfield) as viewer:
            v = viewer.view
            viewer.wait_settled()
            settled = pinhole(lightfield, v, "--interpolation", "off")
            # Depth of field on, interpolation off, aperture size 1: rays
            # reach the first column now and then, so every pass changes some
            # pixels, and the loop runs at full speed.
            viewer.key("alt+e")
            viewer.key("alt+d")
            x.wait_for(lambda: viewer.view_image().data != settled.data, 20, "the view at aperture size 1")
            full = cpu_share(viewer)

            # Aperture size 2: from the first pass on, every pass leaves the
            # view as the pinhole frame; once enough have, the pace drops.
            viewer.key("Right")
            self.assertViewBecomes(viewer, settled, "the view at aperture size 2")
            slow = [None]

            def slowed():
                slow[0] = cpu_share(viewer, 1.0)
                return slow[0] < full / 2
            x.wait_for(slowed, 30 * SLOWDOWN, f"the loop to slow down from {full:.2f} cores")

            # Back to size 1: full speed again at once.
            viewer.key("Left")
            x.wait_for(lambda: viewer.view_image().data != settled.data, 20, "the view at aperture size 1 again")
            again = cpu_share(viewer)
            self.assertGreater(again, 2 * slow[0], f"cores used after the change ({again:.2f}) and before")
            viewer.key("Escape")
            self.assertEndsQuietly(viewer)

    def test_closing_a_large_light_field_mid_pass_is_quick(self):
        # 2 GB of samples, of which the file holds the first 8 MB (the rest
        # are black), on a view of about 1500 x 1300 device pixels: the first
        # pass takes the better part of a second, and a close that waited for
        # it would take half a second or more.
        path = os.path.join(self.tmp.name, "large.lf")
        with open(path, "wb") as f:
            f.write(light_field_header((1024, 1024, 26, 26)))
            f.write(bytes(range(256)) * (8 << 12))
        took = []
        for run in range(3):
            with self.subTest(run=run), Viewer(path, env={"QT_SCALE_FACTOR": "4"}) as viewer:
                # The dialog is up and active: its first pass is under way.
                start = time.monotonic()
                viewer.key("Escape")
                status = viewer.wait_exit(timeout=30)
                took.append(time.monotonic() - start)
                self.assertEqual((status, viewer.output), (0, b""))
        # The best of three closes, which a busy machine leaves alone, is
        # quick; none is slow.
        closes = ", ".join(f"{t:.3f}" for t in took)
        self.assertLess(min(took), 0.3 * SLOWDOWN, f"seconds from Escape to the end of the viewer: {closes}")
        self.assertLess(max(took), 1.0 * SLOWDOWN, f"seconds from Escape to the end of the viewer: {closes}")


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
    # The system's Python, with numpy and h5py, and the script that writes array files with them.
    parser.add_argument("--array-python", required=True)
    parser.add_argument("--array-writer", required=True)
    args, rest = parser.parse_known_args()
    TOOLS.update(mirelo=args.mirelo, render=args.render, sample=args.sample, pack=args.pack,
                 array_python=args.array_python, array_writer=args.array_writer)
    if not os.environ.get("DISPLAY"):
        print("viewer_test.py needs an X server in DISPLAY (run it under scripts/with-display.sh)", file=sys.stderr)
        return 1
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    sys.exit(main())
