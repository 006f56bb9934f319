#!/usr/bin/env python3
"""Writes the loader fuzzer's seeds into corpus/loader (run it again after a change).

Each seed is the fuzzer's eight settings bytes (see LightFieldLoad_fuzz.cpp)
and a small light field file: whole ones, and ones that are cut short, claim
negative, zero or too large counts, or carry non-finite parameters.
"""

import math
import struct
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus" / "loader"


def settings(width=16, height=16, interpolation=1, aperture=0, second_pass=0, any_position=0, target=0,
             depth=3, focus=5, x=50, y=50, seed=1):
    flags = interpolation | aperture << 1 | second_pass << 2 | any_position << 3
    return bytes([(width - 1) | (height - 1) << 4, flags, target, depth, focus, x, y, seed])


def header(counts, floats):
    return struct.pack("<4i6f", *counts, *floats)


def samples(counts):
    s, t, u, v = counts
    return bytes((i * 37 + 11) % 256 for i in range(3 * s * t * u * v))


# The sample tool's parameters for a grid of s x t samples from u x v cameras.
def sample_floats(counts):
    s, t, u, v = counts
    return (1.0, 1.5, 1.0, 1.0, -(s - 1) / (u - 1), (t - 1) / (v - 1))


def light_field(counts, floats=None):
    return header(counts, floats or sample_floats(counts)) + samples(counts)


SEEDS = {
    "whole-2x2x2x2": settings() + light_field((2, 2, 2, 2)),
    "whole-6x5x3x2-aperture": settings(13, 7, aperture=1, second_pass=1, depth=1, focus=0, x=20, y=90, seed=7)
    + light_field((6, 5, 3, 2)),
    "whole-4x4x2x3-nearest-aperture": settings(16, 9, interpolation=0, aperture=1, target=1, depth=10, focus=10)
    + light_field((4, 4, 2, 3)),
    "whole-1x1x1x1": settings(1, 1) + light_field((1, 1, 1, 1), (1.0,) * 6),
    "beyond-the-sliders": settings(5, 11, aperture=1, any_position=1, depth=0, focus=200, x=255, y=128)
    + light_field((3, 3, 2, 2)),
    "empty-file": settings(),
    "header-cut-short": settings() + light_field((2, 2, 2, 2))[:23],
    "samples-cut-short": settings(aperture=1) + light_field((3, 4, 2, 2))[:40 + 50],
    "negative-count": settings() + header((2, -2, 2, 2), sample_floats((2, 2, 2, 2))),
    "too-large": settings() + header((65536, 65536, 1, 1), sample_floats((2, 2, 2, 2))),
    "zero-count": settings() + header((5, 0, 3, 3), sample_floats((5, 3, 3, 3))),
    "zero-count-huge-other": settings() + header((2147483647, 0, 2147483647, 1), (1.0,) * 6),
    "zero-last-count-huge-others": settings() + header((2147483647, 2147483647, 2147483647, 0), (1.0,) * 6),
    "non-finite-parameters": settings(aperture=1, second_pass=1)
    + light_field((3, 2, 2, 2), (math.nan, math.inf, -0.0, -math.inf, 1e-45, 3.4e38)),
    "zero-divisors": settings(aperture=1) + light_field((2, 3, 3, 2), (0.0, 0.0, 0.0, 0.0, 0.0, 0.0)),
}


def main():
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (CORPUS / name).write_bytes(data)


if __name__ == "__main__":
    main()
