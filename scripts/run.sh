#!/usr/bin/env bash
# Builds the viewer and the sample tool (not the tests and benchmarks, which
# scripts/test.sh builds), makes the sample light field when it is missing,
# and opens the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Mirelo needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "To run it on a virtual X server (Xvfb) instead:" >&2
  echo "  scripts/install-deps.sh && scripts/with-display.sh scripts/run.sh" >&2
  echo "(Xvfb shows nothing on screen; that is useful only to check that it starts.)" >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "Building the viewer, with $(nproc) jobs"
cmake --build build -j"$(nproc)" --target mirelo mirelo-sample

sample=build/sample.lf
[ -f "$sample" ] || build/tools/mirelo-sample "$sample"
echo "Opening $sample"
exec build/app/mirelo "$sample"
