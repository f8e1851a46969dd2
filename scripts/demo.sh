#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the device emulator on a free loopback
# port and scans a whole page (the full flatbed) from it over HTTP through the scan job engine
# into a PNM file (default build/scan-demo.pnm; MFP_BUILD_DIR names another build tree). Further
# arguments go to scan-to-file (for example --format vell, --gray, --resolution 300, --size 4x6).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${MFP_BUILD_DIR:-build}"
out="$build/scan-demo.pnm"
if [[ $# -gt 0 && "$1" != --* ]]; then
    out="$1"
    shift
fi

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMFP_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target scan-to-file device-emulator

work="$(mktemp -d)"
emulator_pid=""
cleanup() {
    if [[ -n "$emulator_pid" ]]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/device-emulator/device-emulator" --log "$work/commands.log" >"$work/emulator.out" &
emulator_pid=$!

port=""
for _ in $(seq 1 100); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1 port \([0-9][0-9]*\)$/\1/p' "$work/emulator.out")"
    [[ -n "$port" ]] && break
    kill -0 "$emulator_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "demo: the device emulator did not start" >&2
    exit 1
fi
echo "device emulator listening on 127.0.0.1 port $port"

mkdir -p "$(dirname "$out")"
"$build/tools/scan-to-file/scan-to-file" --address "127.0.0.1:$port" --output "$out" "$@"
echo "commands the device received:"
cat "$work/commands.log"
