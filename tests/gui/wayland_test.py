#!/usr/bin/env python3
"""End-to-end tests of the viewer as a Wayland client: the real mirelo binary
on the compositor in WAYLAND_DISPLAY (scripts/with-wayland.sh), judged by
screenshots of the compositor's output.

The compositor is headless and has no keyboard, so the viewer keeps the
settings it starts with (depth of field on). The light field shown is made so
that every depth-of-field pass repeats the pinhole frame exactly: every
camera sees the same picture, and nothing is refocused.

Usage: wayland_test.py --mirelo PATH --render PATH --sample PATH [unittest args]
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from xsession import Image, wait_for

GREY = (127, 127, 127)
APP_ID = "org.mirelo.Mirelo"  # the desktop entry's name, without ".desktop"
TOOLS = {}


def screenshot():
    """The compositor's whole output, as weston's screenshooter takes it."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["weston-screenshooter"], cwd=tmp, check=True, capture_output=True, timeout=20)
        shots = [name for name in os.listdir(tmp) if name.endswith(".png")]
        if len(shots) != 1:
            raise AssertionError(f"weston-screenshooter left {shots}")
        blob = subprocess.run(["convert", os.path.join(tmp, shots[0]), "-depth", "8", "ppm:-"],
                              check=True, capture_output=True, timeout=20).stdout
        return Image.from_ppm(blob)


def find(image, part):
    """Where part appears in image, pixel for pixel, as (x, y); None if nowhere."""
    stride, width = 3 * image.width, 3 * part.width
    rows = [part.data[r * width:(r + 1) * width] for r in range(part.height)]
    for y in range(image.height - part.height + 1):
        line = image.data[y * stride:(y + 1) * stride]
        at = line.find(rows[0])
        while at >= 0:
            if at % 3 == 0 and all(image.data[(y + r) * stride + at:(y + r) * stride + at + width] == rows[r]
                                   for r in range(1, part.height)):
                return at // 3, y
            at = line.find(rows[0], at + 1)
    return None


def grey_area(image, least=64):
    """The size of the first grey rectangle at least least pixels wide and
    high in image, as (width, height); None if there is none."""
    stride, run = 3 * image.width, bytes(GREY) * least
    for y in range(image.height - least + 1):
        line = image.data[y * stride:(y + 1) * stride]
        at = line.find(run)
        while at >= 0 and at % 3:
            at = line.find(run, at + 1)
        if at < 0:
            continue
        x = at // 3
        width = 0
        while x + width < image.width and image.pixel(x + width, y) == GREY:
            width += 1
        height = 0
        while y + height < image.height and image.data[(y + height) * stride + at:(y + height) * stride + at +
                                                       3 * width] == bytes(GREY) * width:
            height += 1
        if height >= least:
            return width, height
    return None


class Viewer:
    """A running mirelo; what it writes goes to files (a pipe it filled would stop it)."""

    def __init__(self, tmp, *args, env=None):
        environment = dict(os.environ)
        # Mesa's software rasteriser draws into shared memory, which the
        # compositor's CPU renderer shows; a GPU's buffers it would not.
        environment["LIBGL_ALWAYS_SOFTWARE"] = "1"
        environment.update(env or {})
        # A library to keep loaded for the viewer's whole life (see scripts/sanitize.sh).
        if os.environ.get("MIRELO_TEST_VIEWER_PRELOAD"):
            environment["LD_PRELOAD"] = os.environ["MIRELO_TEST_VIEWER_PRELOAD"]
        self.out_path = os.path.join(tmp, f"viewer-{time.monotonic_ns()}.out")
        self.err_path = self.out_path[:-4] + ".err"
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([TOOLS["mirelo"], *args], env=environment, stdout=out, stderr=err)

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def running(self):
        return self.process.poll() is None

    def end(self):
        """Ends the viewer (there is no keyboard to close it with)."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()


def render(lightfield, width, height, *options):
    """The frame the core renders, as mirelo-render writes it (top row first)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frame.ppm")
        subprocess.run([TOOLS["render"], lightfield, "-o", out, "--size", f"{width}x{height}", *options],
                       check=True, capture_output=True, timeout=120)
        return Image.read(out)


def one_picture_field(sample, path):
    """sample's central camera's view for every camera, with a refocus
    numerator of 0: each depth-of-field ray meets the picture where the
    pinhole ray does."""
    with open(sample, "rb") as f:
        data = f.read()
    s, t, u, v = struct.unpack("<4i", data[:16])
    size = 3 * s * t
    centre = 40 + size * (u // 2 + u * (v // 2))
    header = struct.pack("<4i6f", s, t, u, v, 1.0, 0.0, 1.0, 1.0, -11.875, 11.875)
    with open(path, "wb") as f:
        f.write(header + data[centre:centre + size] * (u * v))
    return path


class WaylandCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        sample = os.path.join(cls.tmp.name, "small.lf")
        subprocess.run([TOOLS["sample"], sample, "--cameras", "9x9", "--size", "96x96"],
                       check=True, capture_output=True, timeout=120)
        cls.lightfield = one_picture_field(sample, os.path.join(cls.tmp.name, "one-picture.lf"))
        cls.size = None

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def viewer(self, *args, env=None):
        return Viewer(self.tmp.name, *args, env=env)

    def wait_for_grey_view(self, viewer, what):
        def grey():
            self.assertTrue(viewer.running(), f"the viewer ended; it wrote:\n{viewer.stderr()[-3000:]}")
            return grey_area(screenshot())
        return wait_for(grey, 30, what)

    def view_size(self):
        """The view's size: the grey area a viewer without a light field shows."""
        if self.size is None:
            with self.viewer() as viewer:
                type(self).size = self.wait_for_grey_view(viewer, "a grey view without a light field")
        return self.size


class WaylandViewTest(WaylandCase):
    def test_view_equals_the_core_render(self):
        # The square picture in the largest square the view holds.
        w = h = min(self.view_size())
        expected = render(self.lightfield, w, h, "--passes", "1", "--seed", "1")
        # The premise: any pass of any seed gives the pinhole frame.
        self.assertEqual(expected.data, render(self.lightfield, w, h, "--depth-of-field", "off", "--passes", "1").data,
                         "depth of field changes this light field's frame")
        self.assertGreater(len(expected.colours()), 100, "the frame shows too little of the scene")
        with self.viewer(self.lightfield) as viewer:
            def shown():
                self.assertTrue(viewer.running(), f"the viewer ended; it wrote:\n{viewer.stderr()[-3000:]}")
                return find(screenshot(), expected)
            wait_for(shown, 30, f"the view to show mirelo-render's {w} x {h} frame")
            self.assertEqual(viewer.stderr(), "", "the viewer writes nothing")

    def test_the_window_names_its_desktop_entry(self):
        # The client's requests, as libwayland prints them, hold the app id.
        with self.viewer(self.lightfield, env={"WAYLAND_DEBUG": "client"}) as viewer:
            request = re.compile(r'set_app_id\("([^"]*)"\)')
            found = lambda: request.search(viewer.stderr()) or not viewer.running()
            match = wait_for(found, 30, "the viewer to set its app id")
            self.assertIsNot(match, True, "the viewer ended before it set its app id")
            self.assertEqual(match.group(1), APP_ID)


class WaylandNoContextTest(WaylandCase):
    def test_a_driver_that_fails_to_load_leaves_a_grey_view_and_one_reason(self):
        w, h = self.view_size()
        with tempfile.TemporaryDirectory() as no_drivers:
            with self.viewer(self.lightfield, env={"LIBGL_DRIVERS_PATH": no_drivers}) as viewer:
                # The reason comes from the render thread once its context
                # fails, which may be after the view first shows grey.
                reasons = lambda: [line for line in viewer.stderr().splitlines() if line.startswith("mirelo:")]
                wait_for(lambda: reasons() or not viewer.running(), 30, "the viewer to say why it has no OpenGL")
                self.assertEqual(self.wait_for_grey_view(viewer, "a grey view without OpenGL"), (w, h))
                ours = reasons()
                self.assertEqual(len(ours), 1, f"the viewer wrote:\n{viewer.stderr()}")
                self.assertIn("OpenGL", ours[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mirelo", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--sample", required=True)
    args, rest = parser.parse_known_args()
    TOOLS.update(mirelo=args.mirelo, render=args.render, sample=args.sample)
    if not os.environ.get("WAYLAND_DISPLAY"):
        print("wayland_test.py needs a compositor in WAYLAND_DISPLAY (run it under scripts/with-wayland.sh)",
              file=sys.stderr)
        return 1
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    sys.exit(main())
