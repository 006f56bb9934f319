#!/usr/bin/env bash
# Runs the GUI test binary given as the first argument on a virtual display
# of its own (scripts/with-display.sh), so that its tests can run side by
# side. Listing the tests needs no display, so that runs directly.
set -euo pipefail
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
exec "$(dirname "$0")/../../../scripts/with-display.sh" "$@"
