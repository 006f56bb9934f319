"""Runs Google Benchmark binaries for the ratio scripts beside this one."""

import json
import subprocess


def iterations(binary, name_filter, repetitions):
    """Each repetition of every benchmark matching name_filter, run in one
    process in random interleaving, so that the benchmarks compared share
    the machine's moods: (run name, real time in ns, threads) per record."""
    out = subprocess.run(
        [binary, f"--benchmark_filter={name_filter}", "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=false"],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return [(b["run_name"], b["real_time"] * scale[b["time_unit"]], int(b.get("threads", 1)))
            for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
