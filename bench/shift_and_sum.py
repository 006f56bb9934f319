#!/usr/bin/python3
"""The textbook shift-and-sum refocus in numpy: the peer of the converged
renderer's one-thread benchmark.

Usage: shift_and_sum.py FILE.lf [DEPTH_OF_FIELD [FOCUS_DISPARITY [REPEATS]]]

Reads a light field file, sums every camera inside the aperture disc, each
image shifted by the in-focus disparity times its offset from the centre
camera (bilinear, by four whole-pixel shifts of the whole image), and
divides by the number of cameras. The aperture's radius is half the camera
plane's width over the Depth of Field, as in the viewer. Prints the best
wall time of REPEATS frames (default 5) in milliseconds.
"""

import sys
import time

import numpy as np


def load(path):
    """The camera images as float32 [v, u, t, s, rgb]."""
    raw = np.fromfile(path, dtype=np.uint8)
    s, t, u, v = np.frombuffer(raw[:16].tobytes(), dtype="<i4")
    samples = raw[40:40 + 3 * s * t * u * v].reshape(v, u, t, s, 3)
    return samples.astype(np.float32)


def shift(image, dx, dy):
    """image moved by (dx, dy) pixels, bilinear: four whole-pixel rolls."""
    x0, y0 = int(np.floor(dx)), int(np.floor(dy))
    fx, fy = dx - x0, dy - y0
    rolled = lambda ox, oy: np.roll(image, (-(y0 + oy), -(x0 + ox)), axis=(0, 1))
    return ((1 - fy) * ((1 - fx) * rolled(0, 0) + fx * rolled(1, 0)) +
            fy * ((1 - fx) * rolled(0, 1) + fx * rolled(1, 1)))


def refocus(views, depth_of_field, disparity):
    """The mean of the shifted views inside the aperture."""
    v_count, u_count = views.shape[:2]
    radius = 0.5 / depth_of_field * (u_count - 1)  # in camera steps
    cu, cv = (u_count - 1) / 2, (v_count - 1) / 2
    total = np.zeros(views.shape[2:], np.float32)
    cameras = 0
    for v in range(v_count):
        for u in range(u_count):
            du, dv = u - cu, v - cv
            if du * du + dv * dv > radius * radius:
                continue
            total += shift(views[v, u], -disparity * du, -disparity * dv)
            cameras += 1
    return total / max(cameras, 1)


def best_time(views, depth_of_field, disparity, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        refocus(views, depth_of_field, disparity)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if not 2 <= len(sys.argv) <= 5:
        sys.exit(__doc__)
    views = load(sys.argv[1])
    dof = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    disparity = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    print(f"{1000 * best_time(views, dof, disparity, repeats):.1f}")


if __name__ == "__main__":
    main()
