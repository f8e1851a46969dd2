#!/usr/bin/env bash
# Runs every benchmark.
#   scripts/bench.sh           full run of the Release build (build-release/)
#   scripts/bench.sh --smoke   each benchmark once on its small input, from the sanitized test
#                              build (build/): keeps them building and running cleanly (CI)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--smoke" ]; then
    [ -d build/bench ] || scripts/build.sh test
    dir=build/bench
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1"
else
    [ -d build-release ] || scripts/build.sh release
    dir=build-release/bench
fi

shopt -s nullglob
status=0
for bin in "$dir"/*_bench; do
    echo "== $(basename "$bin")"
    if [ "${1:-}" = "--smoke" ]; then
        MFP_BENCH_SMALL=1 "$bin" --benchmark_min_time=0 || status=1
    else
        "$bin" || status=1
    fi
done
exit $status
