#!/usr/bin/env bash
# Builds Mirelo and runs every test, the GUI tests on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
scripts/with-display.sh ctest --test-dir build --output-on-failure -j2 "$@"
