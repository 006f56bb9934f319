#!/usr/bin/env python3
"""Runs the footprint benchmarks and prints how the pass's time grows with
the memory its light field takes.

Usage: footprint.py BENCH_BINARY [REPETITIONS]

Runs every RenderPassFootprint benchmark of BENCH_BINARY in one process,
REPETITIONS times each (default 5) in random interleaving. Each renders the
same view with interpolation and depth of field on, over the sample scene
on 17 x 17 cameras with images of 32 to 256 pixels square. Prints, per size
and thread count, the min and median wall time per pixel and their ratios
to the smallest light field's.
"""

import statistics
import sys

from bench_runs import iterations

PIXELS = 324 * 330  # the benchmarks' view
CAMERAS = 17 * 17


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    times = {}
    for name, nanoseconds, thread_count in iterations(sys.argv[1], "^RenderPassFootprint/", repetitions):
        args = dict(part.split(":") for part in name.split("/")[1:] if ":" in part)
        times.setdefault((thread_count, int(args["image_size"])), []).append(nanoseconds / PIXELS)

    print(f"ns per pixel, {repetitions} repetitions, interpolation and depth of field on")
    print(f"{'threads':>7} {'images':>9} {'samples':>9} {'min':>8} {'median':>8} {'x min':>7} {'x median':>9}")
    for threads in sorted({t for t, _ in times}):
        sizes = sorted(size for t, size in times if t == threads)
        base = times[(threads, sizes[0])]
        for size in sizes:
            t = times[(threads, size)]
            megabytes = CAMERAS * size * size * 3 / 1e6
            print(f"{threads:7} {size:4} x {size:<3} {megabytes:6.1f} MB {min(t):8.1f} {statistics.median(t):8.1f}"
                  f" {min(t) / min(base):6.2f}x {statistics.median(t) / statistics.median(base):8.2f}x")


if __name__ == "__main__":
    main()
