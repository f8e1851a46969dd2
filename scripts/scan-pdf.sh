#!/usr/bin/env bash
# The scan-to-PDF road on a built tree: starts the device emulator on a free loopback port,
# scans an A4 colour page (8.27 x 11.69 in, raw, 600 dpi, the emulated model's native
# resolution) with scan-to-file, runs it through one page job with the action list [1, 0, 2]
# (exposure with testdata/page-job/exposure.lut, the 3 x 3 sharpen of sharpen3x3.txt, cubic
# reduction to 2480 x 3508, A4 at 300 dpi), writes it as a 300-dpi JFIF page (sRGB to YCbCr)
# and wraps that in a one-page PDF.
#   scripts/scan-pdf.sh BUILD_DIR OUT.pdf [WORK_DIR]
# WORK_DIR keeps the intermediate files (scan.pnm, page.ppm, page.jpg); without it they go.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: scan-pdf.sh BUILD_DIR OUT.pdf [WORK_DIR]" >&2
    exit 2
fi
build="$1"
out="$2"
tables="$root/testdata/page-job"

emulator_pid=""
work="${3:-}"
keep=1
if [[ -z "$work" ]]; then
    work="$(mktemp -d)"
    keep=0
fi
mkdir -p "$work"
cleanup() {
    if [[ -n "$emulator_pid" ]]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    if [[ "$keep" == 0 ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT
source "$root/tools/device-emulator/wait_for_port.sh"

"$build/tools/device-emulator/device-emulator" --log "$work/commands.log" >"$work/emulator.out" &
emulator_pid=$!
port="$(wait_for_emulator_port "$work/emulator.out" "$emulator_pid")" || {
    echo "scan-pdf: the device emulator did not start" >&2
    exit 1
}
echo "device emulator listening on 127.0.0.1 port $port"

"$build/tools/scan-to-file/scan-to-file" --address "127.0.0.1:$port" --output "$work/scan.pnm" \
    --resolution 600 --size 8.27x11.69
kill "$emulator_pid" 2>/dev/null || true
wait "$emulator_pid" 2>/dev/null || true
emulator_pid=""

"$build/tools/page-job/page-job" "$work/scan.pnm" "$work/page.ppm" --actions 1,0,2 \
    --param exposureEntries=256 --param "exposureLutTable=@$tables/exposure.lut" \
    --param sharpnessFilterWidth=3 --param sharpnessFilterHeight=3 \
    --param sharpnessFilterCenterX=1 --param sharpnessFilterCenterY=1 \
    --param "sharpnessTable=@$tables/sharpen3x3.txt" \
    --param outWidth=2480 --param outHeight=3508
"$build/tools/kel-image/kel-image" jfif-write "$work/page.ppm" "$work/page.jpg" --dpi 300 --rgb
mkdir -p "$(dirname "$out")"
"$build/tools/fmtlib-cli/fmtlib-cli" pdf -o "$out" "$work/page.jpg"
echo "wrote $out"
