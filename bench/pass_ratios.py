#!/usr/bin/env python3
"""Runs the render pass benchmarks and prints how much faster the fast pass is.

Usage: pass_ratios.py BENCH_BINARY [REPETITIONS]

Runs every RenderPass benchmark of BENCH_BINARY in one process, REPETITIONS
times each (default 5) in random interleaving, so that the reference pass
and the fast pass share the machine's moods. Prints, per mode, the min and
median wall time per pixel of the reference pass and of the fast pass on
one thread and on all cores, and the ratios of the mins and of the medians.
"""

import statistics
import sys

from bench_runs import iterations

MODES = {
    (0, 0): "pinhole, nearest",
    (1, 0): "pinhole, interpolated",
    (0, 1): "depth of field, nearest",
    (1, 1): "depth of field, interpolated",
}
PIXELS = 324 * 330  # the benchmarks' view
PASSES = {0: "reference", 1: "fast, 1 thread", 2: "fast, all cores"}


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    times = {}
    threads = {}
    for name, nanoseconds, thread_count in iterations(sys.argv[1], "^RenderPass/", repetitions):
        args = dict(part.split(":") for part in name.split("/")[1:] if ":" in part)
        key = (int(args["interpolation"]), int(args["depth_of_field"]), int(args["pass"]))
        times.setdefault(key, []).append(nanoseconds / PIXELS)
        threads[key[2]] = thread_count

    print(f"ns per pixel, {repetitions} repetitions; fast on all cores uses {threads.get(2, '?')} threads")
    print(f"{'mode':30} {'pass':16} {'min':>8} {'median':>8} {'ratio min':>10} {'ratio median':>13}")
    for (interpolation, aperture), name in MODES.items():
        ref = times[(interpolation, aperture, 0)]
        for p, label in PASSES.items():
            t = times[(interpolation, aperture, p)]
            line = f"{name:30} {label:16} {min(t):8.1f} {statistics.median(t):8.1f}"
            if p != 0:
                line += f" {min(ref) / min(t):9.2f}x {statistics.median(ref) / statistics.median(t):12.2f}x"
            print(line)


if __name__ == "__main__":
    main()
