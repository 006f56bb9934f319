#!/usr/bin/env python3
"""Writes the unpack fuzzer's seeds into corpus/unpack (run it again after a change).

Each seed is a light field file (see Unpack_fuzz.cpp): whole ones that a
folder carries, and ones that it cannot: cut short, with non-finite
parameters, bytes past the samples, more cameras along a side than a folder
holds, or no samples.
"""

import math
from pathlib import Path

from make_loader_seeds import header, light_field, sample_floats

CORPUS = Path(__file__).resolve().parent / "corpus" / "unpack"

SEEDS = {
    "whole-2x2x2x2": light_field((2, 2, 2, 2)),
    "whole-3x2x3x1": light_field((3, 2, 3, 1), (1.0, 0.5, 1.0, 1.0, -1.0, 1.0)),
    "whole-1x1x1x1": light_field((1, 1, 1, 1), (1.0,) * 6),
    "odd-floats": light_field((2, 3, 2, 2), (-0.0, 1e-45, 3.4e38, -1.5, 0.0, 7.0)),
    "non-finite-parameters": light_field((2, 2, 2, 2), (math.nan, math.inf, 1.0, -math.inf, 1.0, 1.0)),
    "bytes-past-the-samples": light_field((2, 2, 2, 2)) + b"more",
    "samples-cut-short": light_field((3, 4, 2, 2))[:40 + 50],
    "header-cut-short": light_field((2, 2, 2, 2))[:23],
    "4097-cameras-along-a-side": light_field((1, 1, 4097, 1), (1.0,) * 6),
    "zero-count": header((5, 0, 3, 3), sample_floats((5, 3, 3, 3))),
}


def main():
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (CORPUS / name).write_bytes(data)


if __name__ == "__main__":
    main()
