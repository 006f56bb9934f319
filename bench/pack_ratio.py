#!/usr/bin/env python3
"""Runs the pack benchmarks and prints how packing compares with decoding.

Usage: pack_ratio.py BENCH_BINARY MIRELO_PACK [SIZE] [REPETITIONS]

Runs DecodeViews, ImportFolder and PackFolder of BENCH_BINARY for 17 x 17
views of SIZE x SIZE pixels (default 1024) in one process, REPETITIONS times
each (default 5) in random interleaving, so that they share the machine's
moods. Prints the min and median seconds of each and their ratios to
decoding. Then packs the same folder with MIRELO_PACK and prints its peak
memory beside the size of the file it wrote.
"""

import os
import statistics
import subprocess
import sys
import tempfile

from bench_runs import iterations

MB = 1 << 20


def peak_memory(command):
    """The peak resident memory of command, in bytes, and its exit status."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss * 1024, os.waitstatus_to_exitcode(status)


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.exit(__doc__)
    size = int(sys.argv[3]) if len(sys.argv) >= 4 else 1024
    repetitions = int(sys.argv[4]) if len(sys.argv) == 5 else 5
    times = {}
    for name, nanoseconds, _ in iterations(sys.argv[1], f"^(DecodeViews|ImportFolder|PackFolder)/size:{size}/",
                                           repetitions):
        times.setdefault(name.split("/")[0], []).append(nanoseconds / 1e9)
    decode = times["DecodeViews"]
    print(f"seconds for 17 x 17 views of {size} x {size}, {repetitions} repetitions")
    print(f"{'benchmark':14} {'min':>8} {'median':>8} {'/decode min':>12} {'/decode median':>15}")
    for name in ("DecodeViews", "ImportFolder", "PackFolder"):
        t = times[name]
        print(f"{name:14} {min(t):8.3f} {statistics.median(t):8.3f} {min(t) / min(decode):11.2f}x "
              f"{statistics.median(t) / statistics.median(decode):14.2f}x")

    # The benchmarks made the folder in their cache.
    folder = os.path.join(os.environ.get("TMPDIR") or "/tmp", "mirelo-bench-cache", f"views-17x{size}")
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "packed.lf")
        peak, status = peak_memory([sys.argv[2], folder, "-o", output])
        if status != 0:
            sys.exit(f"{sys.argv[2]} failed with status {status}")
        written = os.path.getsize(output)
    print(f"peak memory of the pack: {peak / MB:.1f} MB for a {written / MB:.1f} MB file: "
          f"{(peak - written) / MB:+.1f} MB beyond it (target: at most +64 MB)")


if __name__ == "__main__":
    main()
