#!/usr/bin/env bash
# Builds Mirelo and runs every test. Each GUI test starts a virtual display
# of its own (scripts/with-display.sh), so none needs the caller's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir build --output-on-failure -j2 "$@"
