#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build on its seed corpus within one total time budget,
# split evenly across the targets (at least 10 s each).
#   scripts/fuzz.sh [total-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build-fuzz ] || scripts/build.sh fuzz

total="${1:-180}"
shopt -s nullglob
bins=(build-fuzz/fuzz/*_fuzz)
[ ${#bins[@]} -gt 0 ] || { echo "fuzz: no targets built" >&2; exit 1; }
seconds=$(( total / ${#bins[@]} ))
[ "$seconds" -ge 10 ] || seconds=10
for bin in "${bins[@]}"; do
    name="$(basename "$bin" _fuzz)"
    seeds="testdata/fuzz/$name"
    corpus="$(mktemp -d)"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "== $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
    rm -rf "$corpus"
done
