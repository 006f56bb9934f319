#!/usr/bin/python3
"""Runs the converged renderer's benchmarks and its numpy peer, and prints
the ratios.

Usage: converged_ratios.py BENCH_BINARY [REPETITIONS]

In one run: the benchmarks of Converged_bench.cpp (REPETITIONS times each,
default 5, in random interleaving) and the numpy shift-and-sum peer
(shift_and_sum.py, one thread) on the default sample that mirelo-sample
makes beside the benchmark binary's build. Prints the minimum and median
times and:
  (a) a converged frame at the viewer's view size over one progressive
      pass (all cores; the target is at most 4);
  (b) the numpy peer over one thread of the converged renderer, on the
      same 17 x 17 x 256 x 256 views at 256 x 256 (the target is 10 or more);
  (c) the time of a 1024 x 1024 converged frame of 17 x 17 x 1024 x 1024.
"""

import os
import statistics
import subprocess
import sys
import tempfile

from bench_runs import iterations

import shift_and_sum


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    sample_tool = os.path.join(os.path.dirname(os.path.dirname(binary)), "tools", "mirelo-sample")

    times = {}
    for name, nanoseconds, _ in iterations(
            binary, "^(Converged(ViewerFrame|OneThread|Large)|ProgressiveViewerPass)", repetitions):
        times.setdefault(name.split("/")[0], []).append(nanoseconds / 1e6)

    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "sample.lf")
        subprocess.run([sample_tool, path], check=True, capture_output=True)
        views = shift_and_sum.load(path)
        # Depth of Field 1 and Focal Distance 5: the sample's in-focus
        # disparity of 0.5 pixels per camera step.
        peer = [1000 * shift_and_sum.best_time(views, 1.0, 0.5, 1) for _ in range(repetitions)]
    times["numpy shift-and-sum, 1 thread"] = peer

    print(f"ms, {repetitions} repetitions")
    print(f"{'':40} {'min':>9} {'median':>9}")
    for name, t in times.items():
        print(f"{name:40} {min(t):9.2f} {statistics.median(t):9.2f}")

    def ratio(a, b):
        return min(times[a]) / min(times[b]), statistics.median(times[a]) / statistics.median(times[b])

    print()
    r = ratio("ConvergedViewerFrame", "ProgressiveViewerPass")
    print(f"(a) converged frame / progressive pass at 378 x 330: {r[0]:.2f} (min), {r[1]:.2f} (median); target <= 4")
    r = ratio("numpy shift-and-sum, 1 thread", "ConvergedOneThread")
    print(f"(b) numpy peer / converged, one thread, 256 x 256: {r[0]:.2f}x (min), {r[1]:.2f}x (median); target >= 10")
    t = times["ConvergedLarge"]
    print(f"(c) 1024 x 1024 converged frame of 17 x 17 x 1024 x 1024: {min(t):.1f} ms (min), "
          f"{statistics.median(t):.1f} ms (median)")


if __name__ == "__main__":
    main()
