#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the scan-to-PDF road
# (scripts/scan-pdf.sh): the installed host program starts the scanner device module from a
# fresh install root of the scan road, which scans an A4 colour page at 300 dpi from the device
# emulator over loopback HTTP, runs it through the model's page job and writes it through the
# image file writer as a PDF into build/scan.pdf (MFP_BUILD_DIR names another build tree; an
# argument names another output file; SCAN_PDF_SIZE=WxH another page size in inches).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh

build="${MFP_BUILD_DIR:-build}"
out="${1:-$build/scan.pdf}"

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMFP_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" \
    --target icahost ICADevices Vantriel VantrielCore VORPELIXZU TELVARINZU Gantrel device-emulator

scripts/scan-pdf.sh "$build" "$out"
