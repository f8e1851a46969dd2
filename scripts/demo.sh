#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the scan-to-PDF road
# (scripts/scan-pdf.sh): an A4 colour page from the device emulator at 600 dpi, through one page
# job (exposure, sharpen, cubic reduction to 300 dpi), the image library's JPEG writer and the
# format library's PDF writer into build/scan.pdf (MFP_BUILD_DIR names another build tree; an
# argument names another output file).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh

build="${MFP_BUILD_DIR:-build}"
out="${1:-$build/scan.pdf}"

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMFP_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" \
    --target scan-to-file device-emulator page-job kel-image fmtlib-cli

scripts/scan-pdf.sh "$build" "$out"
