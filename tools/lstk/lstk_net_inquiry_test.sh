#!/bin/bash
# lstk net-inquiry against the device emulator: the emulator's vendor and product are printed,
# and its command log shows the request on the address-book service.
#   lstk_net_inquiry_test.sh LSTK DEVICE_EMULATOR
set -euo pipefail
lstk="$1"
emulator="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../device-emulator/wait_for_port.sh"
# No namespace tool under this root: the fall-back namespace is used.
export MFP_INSTALL_ROOT="$work/root"

"$emulator" --inquiry-length 88 --log "$work/commands.log" >"$work/emulator.out" &
pid=$!
port="$(wait_for_emulator_port "$work/emulator.out" "$pid")"

"$lstk" net-inquiry "127.0.0.1:$port" >"$work/out"
grep -qx "vendor: KORVALEN" "$work/out"
grep -q "^product: Tessaline RK730" "$work/out"
grep -q "^net 0x12 Inquiry path=aio-svc/abook" "$work/commands.log"

# A device that does not listen gives a failure, not a listing.
kill "$pid" && wait "$pid" 2>/dev/null || true
pid=""
if "$lstk" net-inquiry "127.0.0.1:$port" >"$work/none" 2>"$work/none.err"; then
    echo "an inquiry without a device succeeded" >&2
    exit 1
fi
grep -q "net-inquiry failed: 1000" "$work/none.err"
if "$lstk" net-inquiry "bad host" 2>/dev/null; then exit 1; fi
echo "lstk net-inquiry: ok"
