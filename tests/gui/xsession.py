"""What a person sees and does on the X server in DISPLAY: windows found by
title, screenshots, key presses and clicks. Built on xdotool, xwininfo and
ImageMagick's import, so it drives the real program from outside; for
timing what the screen shows after a key, a direct connection to the server
(Xlib and its XTest extension, through ctypes) presses keys and reads the
screen in a millisecond or two instead of a new process each time."""

import ctypes
import os
import re
import subprocess
import time


def run(*cmd, timeout=20):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout).stdout


def wait_for(predicate, timeout, what):
    """Polls predicate until it gives a true value; fails with what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.1)


def windows_named(title, pid=None):
    """Visible windows whose title is exactly title, or of any title if it is
    None (of process pid, if given)."""
    cmd = ["xdotool", "search", "--all", "--onlyvisible"]
    if pid is not None:
        cmd += ["--pid", str(pid)]
    cmd += ["--name", "" if title is None else "^" + re.escape(title) + "$"]
    return [int(w) for w in run(*cmd).split()]


class Geometry:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


def geometry(window):
    """The window's position on the screen and its size."""
    info = run("xwininfo", "-id", str(window))
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def children(window):
    """Every window below window, as (id, geometry), in stacking order."""
    out = []
    for line in run("xwininfo", "-tree", "-id", str(window)).splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
        if m:
            w, h, x, y = (int(m.group(i)) for i in range(2, 6))
            out.append((int(m.group(1), 16), Geometry(x, y, w, h)))
    return out


def size_hints(window):
    return run("xprop", "-id", str(window), "WM_NORMAL_HINTS")


def screen_size():
    w, h = run("xdotool", "getdisplaygeometry").split()
    return int(w), int(h)


class Image:
    """An RGB image, top row first."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        tokens = []
        pos = 0
        while len(tokens) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos)
                continue
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            tokens.append(blob[start:pos])
        if tokens[0] != b"P6" or tokens[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(tokens[1]), int(tokens[2])
        data = blob[pos + 1:pos + 1 + 3 * width * height]
        return Image(width, height, data)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def crop(self, g):
        rows = [self.data[3 * ((g.y + r) * self.width + g.x):3 * ((g.y + r) * self.width + g.x + g.width)]
                for r in range(g.height)]
        return Image(g.width, g.height, b"".join(rows))

    def colours(self):
        return {self.data[i:i + 3] for i in range(0, len(self.data), 3)}

    def uniform(self):
        """True when every pixel has the same colour."""
        return self.data == self.data[:3] * (self.width * self.height)

    def differences(self, other):
        """How many pixels differ, and the first one that does."""
        assert (self.width, self.height) == (other.width, other.height), "sizes differ"
        count, first = 0, None
        for i in range(0, len(self.data), 3):
            if self.data[i:i + 3] != other.data[i:i + 3]:
                count += 1
                if first is None:
                    p = i // 3
                    first = (p % self.width, p // self.width, tuple(self.data[i:i + 3]), tuple(other.data[i:i + 3]))
        return count, first

    def mean_abs_difference(self, other):
        assert (self.width, self.height) == (other.width, other.height), "sizes differ"
        return sum(abs(a - b) for a, b in zip(self.data, other.data)) / max(1, len(self.data))


def screenshot(area=None):
    """The whole screen as a person sees it, or the part of it in area."""
    crop = ["-crop", f"{area.width}x{area.height}+{area.x}+{area.y}", "+repage"] if area is not None else []
    blob = subprocess.run(["import", "-window", "root", *crop, "-depth", "8", "ppm:-"],
                          capture_output=True, timeout=20).stdout
    return Image.from_ppm(blob)


def key(*keys, window=None):
    cmd = ["xdotool", "key", "--clearmodifiers"]
    if window is not None:
        cmd += ["--window", str(window)]
    run(*cmd, *keys)


def activate(window, timeout=10):
    """Raises window and gives it the keyboard focus, as a click on it would.
    Asks the window manager again each second until the window has it."""
    deadline = time.monotonic() + timeout
    while True:
        run("xdotool", "windowactivate", str(window), timeout=10)
        try:
            return wait_for(lambda: focused_window() == window, min(1, max(0, deadline - time.monotonic())),
                            f"window {window} to take the focus")
        except AssertionError:
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for window {window} to take the focus")


def pointer():
    """Where the pointer is, as (x, y)."""
    out = run("xdotool", "getmouselocation", "--shell")
    place = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(place["X"]), int(place["Y"])


def move_pointer(x, y):
    """Moves the pointer to (x, y) and waits until it is there. xdotool's
    --sync waits for the pointer to leave the place it is at, so a move to
    where it already is would wait for ever: that move is left out."""
    if pointer() != (x, y):
        run("xdotool", "mousemove", "--sync", str(x), str(y))


def click(x, y, button=1):
    move_pointer(x, y)
    run("xdotool", "click", str(button))


def focused_window():
    out = run("xdotool", "getwindowfocus").strip()
    return int(out) if out else None


class _XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, up to those read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class DirectConnection:
    """A connection of this process's own to the X server in DISPLAY."""

    Z_PIXMAP = 2
    ALL_PLANES = ctypes.c_ulong(-1).value

    def __init__(self):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        x, t = self.xlib, self.xtest
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise AssertionError(f"cannot connect to the X server {os.environ.get('DISPLAY')}")
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        self.xlib.XCloseDisplay(self.display)

    def press(self, key):
        """Presses and releases a key (an X keysym name, such as "Right") on
        the focused window; returns once the server has taken both events."""
        code = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(key.encode()))
        if code == 0:
            raise AssertionError(f"no key {key} on this keyboard")
        self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.xlib.XSync(self.display, 0)

    def click(self, button=1):
        """Presses and releases a mouse button where the pointer is; returns
        once the server has taken both events."""
        self.xtest.XTestFakeButtonEvent(self.display, button, 1, 0)
        self.xtest.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.xlib.XSync(self.display, 0)

    def screenshot(self, area):
        """The screen in area, as screenshot() gives it."""
        shot = self.xlib.XGetImage(self.display, self.root, area.x, area.y, area.width, area.height,
                                   self.ALL_PLANES, self.Z_PIXMAP)
        if not shot:
            raise AssertionError(f"the server gave no image of {area}")
        try:
            image = shot.contents
            if (image.bits_per_pixel != 32 or image.byte_order != 0 or image.red_mask != 0xff0000 or
                    image.blue_mask != 0xff):
                raise AssertionError(f"pixels of {image.bits_per_pixel} bits with red in {image.red_mask:#x}: "
                                     "not the 32-bit BGRX this reads")
            raw = ctypes.string_at(image.data, image.bytes_per_line * image.height)
            row = 4 * image.width
            packed = raw if image.bytes_per_line == row else b"".join(
                raw[y * image.bytes_per_line:y * image.bytes_per_line + row] for y in range(image.height))
            rgb = bytearray(3 * image.width * image.height)
            rgb[0::3], rgb[1::3], rgb[2::3] = packed[2::4], packed[1::4], packed[0::4]
            return Image(image.width, image.height, bytes(rgb))
        finally:
            self.xlib.XDestroyImage(shot)
