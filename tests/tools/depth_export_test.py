#!/usr/bin/env python3
"""mirelo-render's depth exports, read back as their users read them.

Usage: depth_export_test.py MIRELO_SAMPLE MIRELO_RENDER

The PFM is read with the logic of the HCI 4D light field benchmark's own
reader (file_io.read_pfm: the identifier, the dimensions, the scale whose
sign gives the byte order, then float32 rows flipped so that row 0 is the
top), and compared with the sample scene's known planes and with the 16-bit
PNG decoded through its offset and scale. The PLY's header and points are
checked, and bad command lines and light fields leave no file behind.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import numpy as np

SAMPLE, RENDER = sys.argv[1:3] if len(sys.argv) >= 3 else ("mirelo-sample", "mirelo-render")


def read_pfm(path, expected_identifier="Pf"):
    """The benchmark's reader, line for line in what it accepts."""
    def next_line(f):
        line = f.readline().decode("utf-8").rstrip()
        while line.startswith("#"):
            line = f.readline().decode("utf-8").rstrip()
        return line

    with open(path, "rb") as f:
        identifier = next_line(f)
        if identifier != expected_identifier:
            raise ValueError(f"unknown identifier {identifier!r}")
        dimensions = next_line(f).split(" ")
        width, height = int(dimensions[0].strip()), int(dimensions[1].strip())
        scale = float(next_line(f))
        assert scale != 0
        endianness = "<" if scale < 0 else ">"
        data = np.frombuffer(f.read(), endianness + "f")
        data = np.reshape(data, (height, width))
        return np.flipud(data)


def read_grey16_png(path):
    """A 16-bit grey PNG's levels and its text chunks, by the format's own rules."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks, idat, texts = 8, [], b"", {}
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (16, 0), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"tEXt":
            key, value = body.split(b"\0", 1)
            texts[key.decode()] = value.decode()
        elif kind == b"zTXt":
            key, rest = body.split(b"\0", 1)
            texts[key.decode()] = zlib.decompress(rest[1:]).decode()
    raw = zlib.decompress(idat)
    stride = 2 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 2] if i >= 2 else 0
            up, corner = previous[i], previous[i - 2] if i >= 2 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(np.frombuffer(bytes(line), ">u2"))
        previous = line
    return np.array(rows), texts


def write_light_field(path, columns, rows, size, pixels):
    """A light field file of columns x rows cameras of size x size, with the sample's focus terms."""
    header = struct.pack("<4i6f", size, size, columns, rows, 1.0, 0.5, 1.0, 1.0,
                         -(size - 1) / max(columns - 1, 1), (size - 1) / max(rows - 1, 1))
    with open(path, "wb") as f:
        f.write(header + bytes(pixels))


class DepthExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.lf = os.path.join(cls.dir.name, "sample.lf")
        subprocess.run([SAMPLE, cls.lf, "--cameras", "9x9", "--size", "128x128"], check=True,
                       capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def render(self, *args):
        return subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=120)

    def out(self, name):
        return os.path.join(self.dir.name, name)

    def test_pfm_reads_back_as_the_sample_planes(self):
        done = self.render(self.lf, "--disparity-map", "-o", self.out("map.pfm"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.out("map.pfm"), "rb") as f:
            self.assertEqual(f.read(13), b"Pf\n128 128\n-1\n"[:13])
        disparity = read_pfm(self.out("map.pfm"))
        self.assertEqual(disparity.shape, (128, 128))
        self.assertEqual(disparity.dtype, np.dtype("<f4"))
        # A patch inside each plane of the centre view (x = s / 127 - 0.5, y = 0.5 - t / 127).
        for name, x, y, truth in (("near", -0.28, -0.27, 1.0), ("middle", 0.0, -0.2, 0.5),
                                  ("far", 0.3, 0.3, 0.25), ("background", 0.45, -0.45, 0.125)):
            s, t = round((x + 0.5) * 127), round((0.5 - y) * 127)
            patch = disparity[t - 2:t + 3, s - 2:s + 3]
            self.assertAlmostEqual(float(np.median(patch)), truth, delta=0.05, msg=f"{name} at {s}, {t}")

    def test_png_levels_give_the_pfm_through_offset_and_scale(self):
        for args in (("--disparity-map",), ("--confidence",)):
            with self.subTest(args=args):
                self.assertEqual(self.render(self.lf, *args, "-o", self.out("map.pfm")).returncode, 0)
                self.assertEqual(self.render(self.lf, *args, "-o", self.out("map.png")).returncode, 0)
                values = read_pfm(self.out("map.pfm"))
                levels, texts = read_grey16_png(self.out("map.png"))
                offset, scale = float(texts["offset"]), float(texts["scale"])
                self.assertIn("offset + scale", texts["quantity"])
                decoded = offset + scale * levels.astype(np.float64)
                self.assertLessEqual(float(np.max(np.abs(decoded - values))), scale * 0.5001 + 1e-6)

    def test_point_cloud(self):
        done = self.render(self.lf, "--point-cloud", "-o", self.out("points.ply"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.out("points.ply"), "rb") as f:
            data = f.read()
        header, body = data.split(b"end_header\n", 1)
        lines = header.decode().splitlines()
        self.assertEqual(lines[:2], ["ply", "format binary_little_endian 1.0"])
        count = int(next(line for line in lines if line.startswith("element vertex")).split()[2])
        self.assertGreater(count, 128 * 128 // 4)
        points = np.frombuffer(body, np.dtype([("x", "<f4"), ("y", "<f4"), ("z", "<f4"),
                                              ("r", "u1"), ("g", "u1"), ("b", "u1")]))
        self.assertEqual(len(points), count)
        self.assertTrue(np.all(np.isfinite(points["z"])) and np.all(points["z"] < 0))
        # The near plane (disparity 1) lies 128 steps deep, the background (0.125) 1024.
        self.assertAlmostEqual(float(np.max(points["z"])), -128, delta=15)

    def test_colormap_is_a_colour_png(self):
        self.assertEqual(self.render(self.lf, "--disparity-map", "--colormap", "-o", self.out("c.png")).returncode, 0)
        with open(self.out("c.png"), "rb") as f:
            head = f.read(26)
        self.assertEqual(head[24:26], b"\x08\x02")  # 8 bits, RGB

    def test_bad_command_lines_write_nothing(self):
        cases = (
            (["--point-cloud", "-o", "x.png"], "writes a .ply"),
            (["--disparity-map", "-o", "x.ply"], "writes a .pfm or .png"),
            (["--colormap", "-o", "x.png"], "needs --disparity-map"),
            (["--colormap", "--confidence", "-o", "x.pfm"], "--colormap writes a .png"),
            (["--colormap", "--point-cloud", "-o", "x.ply"], "not a point cloud"),
            (["--disparity-map", "--confidence", "-o", "x.pfm"], "one depth export at a time"),
            (["--disparity-map", "--converged", "-o", "x.pfm"], "--converged shapes a still"),
            (["--disparity-map", "--focus", "3", "-o", "x.pfm"], "--focus shapes a still"),
            (["--disparity-map=yes", "-o", "x.pfm"], "takes no value"),
        )
        for args, message in cases:
            with self.subTest(args=args):
                with tempfile.TemporaryDirectory() as empty:
                    args = [os.path.join(empty, a) if a.startswith("x.") else a for a in args]
                    done = self.render(self.lf, *args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertEqual(os.listdir(empty), [])

    def test_light_fields_without_a_map_write_nothing(self):
        flat = bytes([90, 90, 90]) * (3 * 3 * 24 * 24)
        one = bytes(range(256)) * (24 * 24 * 3 // 256)
        cases = (
            ("one camera", 1, 1, one, ["--disparity-map"], "one camera"),
            ("flat", 3, 3, flat, ["--point-cloud"], "no pixel has a confident"),
        )
        for name, columns, rows, pixels, args, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                lf = os.path.join(folder, "in.lf")
                write_light_field(lf, columns, rows, 24, pixels)
                out = os.path.join(folder, "out" + (".ply" if "--point-cloud" in args else ".pfm"))
                done = self.render(lf, *args, "-o", out)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(sorted(os.listdir(folder)), ["in.lf"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
