#!/usr/bin/env python3
"""Runs the render pass benchmarks and prints how much faster the fast pass is.

Usage: pass_ratios.py BENCH_BINARY [REPETITIONS]

Runs every RenderPass benchmark of BENCH_BINARY in one process, REPETITIONS
times each (default 5) in random interleaving, so that the reference pass
and the fast pass share the machine's moods. Prints, per mode, the min and
median wall time per pixel of the reference pass and of the fast pass on
one thread and on all cores, and the ratios of the mins and of the medians.
"""

import json
import statistics
import subprocess
import sys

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
    out = subprocess.run(
        [sys.argv[1], "--benchmark_filter=^RenderPass/", "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=false"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    threads = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        args = dict(part.split(":") for part in b["run_name"].split("/")[1:] if ":" in part)
        key = (int(args["interpolation"]), int(args["depth_of_field"]), int(args["pass"]))
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        times.setdefault(key, []).append(b["real_time"] * scale / PIXELS)
        threads[key[2]] = int(b["threads"])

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
