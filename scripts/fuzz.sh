#!/usr/bin/env bash
# Builds the fuzzers with clang (in build-fuzz/) and runs each for SECONDS
# (default 60) from its seeds in tests/fuzz/corpus/. Fails on any crash, leak,
# hang or failed check, naming the input that caused it; prints each
# fuzzer's executions and speed. What a run finds stays in
# build-fuzz/fuzz-runs/, out of the tree: a failing input becomes a seed only
# once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target mirelo_fuzz_loader mirelo_fuzz_pack mirelo_fuzz_unpack \
  mirelo_fuzz_npy mirelo_fuzz_hdf5

# Leaks that the system's libraries keep until exit are set aside as in the
# sanitizer builds.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
status=0
# The HDF5 attributes fuzzer runs only when asked for (FUZZ_HDF5=1): within
# a minute it finds a heap over-read inside Debian's libhdf5 1.10 itself
# (H5Aexists on a damaged attribute name), before any check of ours runs,
# which no change here can mend.
targets=(loader pack unpack npy)
[ "${FUZZ_HDF5:-0}" = 1 ] && targets+=(hdf5)
for target in "${targets[@]}"; do
  run="build-fuzz/fuzz-runs/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  # libhdf5 (not built for the fuzzer) asks malloc for what damaged metadata
  # says, terabytes at times: malloc says no, as it would outside the
  # sanitizer, and the library fails the open, as the importer expects.
  hdf5_env=()
  [ "$target" = hdf5 ] && hdf5_env=(env ASAN_OPTIONS=allocator_may_return_null=1)
  # New inputs go to the run's own corpus (the first folder); the seeds are only read.
  if "${hdf5_env[@]}" build-fuzz/tests/fuzz/mirelo_fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="tests/fuzz/$target.dict" -artifact_prefix="$run/findings/" \
    "$run/corpus" "tests/fuzz/corpus/$target" >"$run/log" 2>&1; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log")
    echo "fuzz $target: ${executions:-?} executions in ${seconds} s, ${speed:-?} exec/s"
  else
    status=1
    tail -n 40 "$run/log"
    echo "fuzz $target: FAILED; the input is in $run/findings/ (log: $run/log)"
  fi
done
exit $status
