#!/usr/bin/env python3
"""Runs the load benchmarks and prints how much faster huge pages load.

Usage: load_ratio.py BENCH_BINARY [REPETITIONS]

Loads the benchmarks' 1 GB light field REPETITIONS times (default 5) into
plain memory and into huge pages, in one process and in random
interleaving, and prints the min and median seconds per GB of each and the
ratios of the mins and of the medians.
"""

import statistics
import sys

from bench_runs import iterations

GB = 1 << 30


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    times = {}
    for name, nanoseconds, _ in iterations(sys.argv[1], "^LoadLightField/", repetitions):
        huge = name.split("huge_pages:")[1].split("/")[0] == "1"
        times.setdefault(huge, []).append(nanoseconds / 1e9)
    plain, huge = times[False], times[True]
    print(f"seconds per load of the ~1 GB file, {repetitions} repetitions")
    print(f"{'memory':12} {'min':>8} {'median':>8}")
    print(f"{'plain':12} {min(plain):8.3f} {statistics.median(plain):8.3f}")
    print(f"{'huge pages':12} {min(huge):8.3f} {statistics.median(huge):8.3f}")
    print(f"ratio: {min(plain) / min(huge):.2f}x of the mins, "
          f"{statistics.median(plain) / statistics.median(huge):.2f}x of the medians")


if __name__ == "__main__":
    main()
