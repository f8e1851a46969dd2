#!/usr/bin/env bash
# The scan-to-PDF road on a built tree, through the image-capture host, from the installed tree:
# installs the scan road (install component "scanner": the scanner device module, its two
# frameworks, the namespace tool, the host framework and the host program icahost) into a fresh
# install root WORK_DIR/root, starts the device emulator on a free loopback port, and has the
# installed host program start the installed module (MFP_INSTALL_ROOT names the root), which
# scans one colour page at 300 dpi over loopback HTTP, runs it through the model's page job and
# writes it as a PDF ("com.adobe.pdf") through the image file writer; the host copies the
# announced file to OUT.pdf and pdfinfo describes it.
#   scripts/scan-pdf.sh BUILD_DIR OUT.pdf [WORK_DIR]
# SCAN_PDF_SIZE=WxH sets the page in inches (default A4, 8.27x11.69). WORK_DIR keeps the
# install root, the host's parameters, its output and the emulator's command log; without it
# they go.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: scan-pdf.sh BUILD_DIR OUT.pdf [WORK_DIR]" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
out="$2"
size="${SCAN_PDF_SIZE:-8.27x11.69}"
if [[ ! "$size" =~ ^[0-9]+(\.[0-9]+)?x[0-9]+(\.[0-9]+)?$ ]]; then
    echo "scan-pdf: SCAN_PDF_SIZE takes WxH in inches" >&2
    exit 2
fi

emulator_pid=""
work="${3:-}"
keep=1
if [[ -z "$work" ]]; then
    work="$(mktemp -d)"
    keep=0
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"
cleanup() {
    if [[ -n "$emulator_pid" ]]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    if [[ "$keep" == 0 ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT
source "$root/tools/device-emulator/wait_for_port.sh"

# The scan road's part of the installed tree, in a fresh root.
install_root="$work/root"
rm -rf "$install_root"
cmake --install "$build" --component scanner --prefix "$install_root" >"$work/install.log" || {
    cat "$work/install.log" >&2
    echo "scan-pdf: the scan road cannot be installed from $build" >&2
    exit 1
}
host="$install_root/System/Library/CoreServices/icahost"
module="$install_root/Image Capture/Devices/Vantriel.app/Contents/MacOS/Vantriel"

width="${size%x*}"
height="${size#*x}"
python3 - "$work/params.plist" "$width" "$height" <<'EOF'
import plistlib, sys
path, width, height = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
area = {"ICAP_XRESOLUTION": {"value": 300}, "ICAP_PIXELTYPE": {"value": 2},
        "ICAP_BITDEPTH": {"value": 8}, "width": width, "height": height,
        "offsetX": 0, "offsetY": 0, "progressNotificationNoData": True,
        "document format": "com.adobe.pdf", "document extension": "pdf"}
with open(path, "wb") as f:
    plistlib.dump({"userScanArea": area}, f)
EOF

"$build/tools/device-emulator/device-emulator" --log "$work/commands.log" >"$work/emulator.out" &
emulator_pid=$!
port="$(wait_for_emulator_port "$work/emulator.out" "$emulator_pid")" || {
    echo "scan-pdf: the device emulator did not start" >&2
    exit 1
}
echo "device emulator listening on 127.0.0.1 port $port"

mkdir -p "$(dirname "$out")" "$work/tmp"
rm -f "$out"
status=0
# In a sanitized build the core carries its own copies of the program's platform layers, as
# every loaded carrier does; the program's copies serve at run time.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_odr_violation=0}" \
MFP_INSTALL_ROOT="$install_root" TMPDIR="$work/tmp" \
    "$host" "$module" \
    open-net "Bench RK730" "127.0.0.1:$port" "(Tessaline RK730 tq)" \
    set-params "$work/params.plist" start copy-object "$out" close end \
    >"$work/host.out" 2>"$work/host.err" || status=$?
if [[ "$status" != 0 ]] || ! grep -qx "start: 0" "$work/host.out" ||
    ! grep -qx "copy-object: 0" "$work/host.out"; then
    tail -n 40 "$work/host.err" >&2
    grep -v "^notification: ICANotificationTypeScanProgressStatus" "$work/host.out" >&2 || true
    echo "scan-pdf: the scan through the host failed" >&2
    exit 1
fi
echo "wrote $out"
pdfinfo "$out"
