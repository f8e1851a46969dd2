#!/usr/bin/env bash
# Runs every benchmark of the Release build (build-release/, scripts/build.sh release).
#   scripts/bench.sh           full run
#   scripts/bench.sh --smoke   each benchmark once on its small input: keeps them building and
#                              running (CI)
set -euo pipefail
cd "$(dirname "$0")/.."

[ -d build-release/bench ] || scripts/build.sh release
shopt -s nullglob
status=0
for bin in build-release/bench/*_bench; do
    echo "== $(basename "$bin")"
    rc=0
    if [ "${1:-}" = "--smoke" ]; then
        MFP_BENCH_SMALL=1 "$bin" --benchmark_min_time=0 || rc=$?
    else
        "$bin" || rc=$?
    fi
    if [ "$rc" -ne 0 ]; then
        echo "== $(basename "$bin") FAILED (exit $rc)"
        status=1
    fi
done
exit $status
