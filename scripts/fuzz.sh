#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for a bounded time on its seed corpus.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build-fuzz ] || scripts/build.sh fuzz

seconds="${1:-60}"
shopt -s nullglob
for bin in build-fuzz/fuzz/*_fuzz; do
    name="$(basename "$bin" _fuzz)"
    seeds="testdata/fuzz/$name"
    corpus="$(mktemp -d)"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "== $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
    rm -rf "$corpus"
done
