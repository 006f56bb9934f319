#!/usr/bin/env python3
"""Runs the disparity benchmarks and prints the map's time and the cost slice's ratio.

Usage: disparity_ratio.py BENCH_BINARY [REPETITIONS]

Runs the DisparityMap and DisparityCostSlice benchmarks of BENCH_BINARY in
one process, REPETITIONS times each (default 3) in random interleaving.
Prints the min and median seconds of the whole map of a 9 x 9 x 512^2 light
field, and of one cost slice, fast and reference, with the ratio of the
reference to the fast slice. Run it under `taskset -c 0,1` for two cores.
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
    for name, nanoseconds, _ in iterations(sys.argv[1], "^Disparity", repetitions):
        times.setdefault(re.sub(r"(/\d+)?(/real_time)?$", "", name), []).append(nanoseconds / 1e9)
    print(f"seconds, {repetitions} repetitions")
    for name, t in sorted(times.items()):
        print(f"{name:32} min {min(t):8.3f}  median {statistics.median(t):8.3f}")
    ref, fast = times.get("DisparityCostSlice/reference"), times.get("DisparityCostSlice/fast")
    if ref and fast:
        print(f"cost slice: the fast one is {min(ref) / min(fast):.1f}x the reference (mins), "
              f"{statistics.median(ref) / statistics.median(fast):.1f}x (medians)")


if __name__ == "__main__":
    main()
