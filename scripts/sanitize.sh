#!/usr/bin/env bash
# Builds Mirelo with sanitizers and runs its tests under them; any report
# fails the run.
#   sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer,
#                         every test (build-asan)
#   sanitize.sh thread    ThreadSanitizer, the core's and the analysis's
#                         tests (the render pass's and the disparity map's
#                         worker threads), the export library's (its
#                         encoder thread), the window layer's and the
#                         viewer's (build-tsan)
# Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: sanitize.sh address|thread [ctest options]}
shift
supp=$PWD/tests/sanitizers

labels=() targets=()
case "$kind" in
address) build=build-asan sanitizers=address,undefined ;;
thread)
  # Two viewer tests stay out: the thread sanitizer makes their long renders
  # and their 16 s import about ten times slower, past the waits they are
  # built around. So does the converged renderer's accuracy table, whose
  # long progressive runs take half a minute a case under it, and the
  # disparity map's quality table, which maps five scenes method by method
  # (16 s in a plain build, past its 300 s under it); the renderer's and the
  # map's threads are checked by their own tests, which run. Every other
  # core, analysis, window and viewer test runs.
  build=build-tsan sanitizers=thread
  labels=(-L 'core|analysis|export|platform|gui' -E 'gui[.]viewer[.](ViewRenderTest|SlowLoadTest)|ConvergedAccuracy[.]|DisparityMap[.]QualityOnScenesOfKnownDepth')
  targets=(--target mirelo mirelo-render mirelo-sample mirelo-pack mirelo_core_tests mirelo_analysis_tests mirelo_export_tests mirelo_platform_tests
    mirelo_platform_gui_tests)
  ;;
*) echo "sanitize.sh: unknown kind '$kind' (address or thread)" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_SANITIZE="$sanitizers"
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

# Leaks that the system's libraries keep until exit are set aside in
# lsan.supp, each with its reason. Qt, Mesa, glib and xcb are not built with the thread
# sanitizer, so it sees neither their loads and stores nor the futexes they
# lock with; it checks every access of our own code, and only those.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
# Mesa unloads its driver when the viewer's last context goes, and two small
# blocks it keeps are then reported as leaks of unknown origin that no
# suppression can name. The viewer tests keep the driver loaded instead, so
# that nothing of it is unloaded before the leak check (viewer_test.py).
driver=/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so
[ "$kind" = address ] && [ -f "$driver" ] && export MIRELO_TEST_VIEWER_PRELOAD=$driver
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$build" --output-on-failure -j2 "${labels[@]}" "$@"
