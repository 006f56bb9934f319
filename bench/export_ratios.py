#!/usr/bin/python3
"""Runs the animation export's benchmarks and prints its overhead.

Usage: export_ratios.py BENCH_BINARY [REPETITIONS]

In one run, REPETITIONS times each (default 5) in random interleaving, the
benchmarks of AnimationExport_bench.cpp: the 48 converged 320 x 320 frames
of a focus sweep of the default sample rendered alone, and the same frames
rendered and exported as MP4 (H.264), WebM (VP9) and GIF, and the same
frames, rendered beforehand, only encoded. Prints the minimum and median
times, each export's time over the frames' alone (the target is at most
1.3), and each encoder's own time over the frames' alone: the work that the
export hides behind the rendering or spreads over the cores.
"""

import statistics
import sys

from bench_runs import iterations


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    times = {}
    for name, nanoseconds, _ in iterations(sys.argv[1], "^Animation(FramesOnly|Export|EncodeOnly)", repetitions):
        times.setdefault(name.removesuffix("/real_time"), []).append(nanoseconds / 1e6)

    print(f"ms, {repetitions} repetitions")
    print(f"{'':30} {'min':>9} {'median':>9}")
    for name, t in times.items():
        print(f"{name:30} {min(t):9.1f} {statistics.median(t):9.1f}")
    print()
    frames = times["AnimationFramesOnly"]
    for name, t in times.items():
        if name.startswith("AnimationExport/"):
            print(f"{name.split('/')[1]:>4} export / its frames alone: {min(t) / min(frames):.2f} (min), "
                  f"{statistics.median(t) / statistics.median(frames):.2f} (median); target <= 1.3")
    for name, t in times.items():
        if name.startswith("AnimationEncodeOnly/"):
            print(f"{name.split('/')[1]:>4} encoding alone / the frames alone: {min(t) / min(frames):.2f} (min), "
                  f"{statistics.median(t) / statistics.median(frames):.2f} (median)")


if __name__ == "__main__":
    main()
