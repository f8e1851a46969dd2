#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build on its seed corpus within one total wall-clock
# budget: the targets run one per core at a time, each for its share of the budget.
#   scripts/fuzz.sh [total-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build-fuzz ] || scripts/build.sh fuzz

total="${1:-180}"
shopt -s nullglob
bins=(build-fuzz/fuzz/*_fuzz)
[ ${#bins[@]} -gt 0 ] || { echo "fuzz: no targets built" >&2; exit 1; }
jobs="$(nproc)"
[ "$jobs" -le ${#bins[@]} ] || jobs=${#bins[@]}
rounds=$(( (${#bins[@]} + jobs - 1) / jobs ))
# At least one second: libFuzzer takes 0 as "no limit".
seconds=$(( total / rounds ))
[ "$seconds" -ge 1 ] || seconds=1

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

fuzz_one() {
    local bin="$1" name corpus
    name="$(basename "$bin" _fuzz)"
    corpus="$logs/$name.corpus"
    mkdir "$corpus"
    [ -d "testdata/fuzz/$name" ] && cp -r "testdata/fuzz/$name"/. "$corpus"/
    local rc=0
    "$bin" -max_total_time="$seconds" -print_final_stats=1 "$corpus" >"$logs/$name.log" 2>&1 ||
        rc=$?
    echo "$rc" >"$logs/$name.rc"
}

echo "fuzz: ${#bins[@]} targets, $jobs at a time, ${seconds}s each"
for bin in "${bins[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$bin" &
done
wait
status=0
for bin in "${bins[@]}"; do
    name="$(basename "$bin" _fuzz)"
    if [ "$(cat "$logs/$name.rc" 2>/dev/null)" = 0 ]; then
        echo "== $name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$logs/$name.log")"
    else
        echo "== $name FAILED"
        cat "$logs/$name.log"
        status=1
    fi
done
exit $status
