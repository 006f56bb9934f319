#!/usr/bin/env python3
"""Measures the viewer's real pass rate and prints how much faster it is than
the loop it had before it paced itself.

Usage: scripts/with-display.sh bench/viewer_rate.py BUILD_DIR [REPETITIONS] [SECONDS]

Shows the default sample light field at the viewer's default size and
settings (depth of field and interpolation on) in two viewers, one after the
other: build/app/mirelo and build/bench/mirelo-reference-loop, the same
viewer around the old loop (the reference pass, pass after pass). A person
sees one frame per buffer swap, so the rate is the swaps per second that
build/bench/libmirelo_swap_counter.so counts, over SECONDS (default 5) once
the view is up. REPETITIONS times each (default 5), the two in random order
each time, so that both share the machine's moods. Prints the min and median
passes per second of each, and the ratios of the mins and of the medians.
"""

import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time

VIEWERS = {"paced loop, fast pass": "app/mirelo", "old loop, reference pass": "bench/mirelo-reference-loop"}
WARM_UP_SWAPS = 5


def swaps(path):
    try:
        with open(path, "rb") as f:
            data = f.read(8)
    except FileNotFoundError:
        return 0
    return struct.unpack("<Q", data)[0] if len(data) == 8 else 0


def wait_for_swaps(path, count, process, timeout=60):
    deadline = time.monotonic() + timeout
    while swaps(path) < count:
        if process.poll() is not None:
            sys.exit(f"the viewer ended with status {process.returncode} before it showed its view")
        if time.monotonic() > deadline:
            sys.exit(f"the viewer showed fewer than {count} frames in {timeout} s")
        time.sleep(0.05)


def passes_per_second(viewer, lightfield, counter, seconds, tmp):
    """Swaps per second of one run of viewer on lightfield, once its view is up."""
    count_file = os.path.join(tmp, "swaps")
    env = dict(os.environ, LD_PRELOAD=counter, MIRELO_SWAP_COUNT_FILE=count_file)
    process = subprocess.Popen([viewer, lightfield], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_swaps(count_file, WARM_UP_SWAPS, process)
        first, start = swaps(count_file), time.monotonic()
        time.sleep(seconds)  # the stretch measured
        return (swaps(count_file) - first) / (time.monotonic() - start)
    finally:
        process.terminate()
        process.wait(30)
        os.remove(count_file)


def main():
    if len(sys.argv) not in (2, 3, 4) or not os.environ.get("DISPLAY"):
        sys.exit(__doc__)
    build = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    counter = os.path.join(build, "bench", "libmirelo_swap_counter.so")
    with tempfile.TemporaryDirectory() as tmp:
        lightfield = os.path.join(tmp, "sample.lf")
        subprocess.run([os.path.join(build, "tools", "mirelo-sample"), lightfield], check=True, capture_output=True)
        rates = {name: [] for name in VIEWERS}
        for _ in range(repetitions):
            for name in random.sample(list(VIEWERS), len(VIEWERS)):
                rates[name].append(passes_per_second(os.path.join(build, VIEWERS[name]), lightfield, counter,
                                                     seconds, tmp))

    print(f"viewer passes per second, default sample, size and settings; {repetitions} runs of {seconds:g} s each")
    print(f"{'loop':28} {'min':>8} {'median':>8}")
    for name, r in rates.items():
        print(f"{name:28} {min(r):8.1f} {statistics.median(r):8.1f}")
    new, old = rates[list(VIEWERS)[0]], rates[list(VIEWERS)[1]]
    print(f"ratio: {min(new) / min(old):.2f}x of the mins, {statistics.median(new) / statistics.median(old):.2f}x of the medians")


if __name__ == "__main__":
    main()
