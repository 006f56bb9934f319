#!/usr/bin/env python3
"""Runs the all-in-focus benchmarks and prints their times and ratios.

Usage: all_in_focus_ratio.py BENCH_BINARY [REPETITIONS]

Runs the AllInFocus benchmarks of BENCH_BINARY in one process, REPETITIONS
times each (default 3) in random interleaving: the default sample's disparity
map, the stack of converged frames with their blend at 320 x 320, and one
converged frame. Prints the min and median seconds of each, the whole
(map and stack), and the stack's cost in converged frames.
"""

import re
import statistics
import sys

from bench_runs import iterations


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 3
    times = {}
    for name, nanoseconds, _ in iterations(sys.argv[1], "^AllInFocus/", repetitions):
        times.setdefault(re.sub(r"(/real_time)?$", "", name), []).append(nanoseconds / 1e9)
    print(f"seconds, {repetitions} repetitions")
    for name, t in sorted(times.items()):
        print(f"{name:20} min {min(t):8.3f}  median {statistics.median(t):8.3f}")
    mapped, stack, frame = (times.get(f"AllInFocus/{n}") for n in ("map", "stack", "frame"))
    if mapped and stack and frame:
        print(f"all in focus (map and stack): {min(mapped) + min(stack):.3f} s (mins); "
              f"the stack costs {min(stack) / min(frame):.1f} converged frames (mins), "
              f"{statistics.median(stack) / statistics.median(frame):.1f} (medians)")


if __name__ == "__main__":
    main()
