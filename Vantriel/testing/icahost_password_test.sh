#!/bin/bash
# The scan password across processes, from a private Secret Service: the emulator wants a scan
# password, so a scan through the host is refused (-36) until secret-tool has stored it under
# the device's service name, and accepted after; the password never reaches the logs.
#   icahost_password_test.sh ICAHOST VANTRIEL EMULATOR VORPELIXZU TELVARINZU
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../Common/testing/private_keyring.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/device-emulator/wait_for_port.sh"

for name in VORPELIXZU TELVARINZU; do
    mkdir -p "$T/root/Frameworks/$name.framework"
    ln -s "$([[ $name == VORPELIXZU ]] && echo "$4" || echo "$5")" \
        "$T/root/Frameworks/$name.framework/$name"
done
mkdir -p "$T/tmp"
printf 'open sesame\n' >"$T/password"
python3 - "$T/params.plist" <<'EOF'
import plistlib, sys
area = {"ICAP_XRESOLUTION": {"value": 300}, "ICAP_PIXELTYPE": {"value": 2},
        "ICAP_BITDEPTH": {"value": 8}, "width": 1.0, "height": 0.2}
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"userScanArea": area}, f)
EOF

"$3" --password-file "$T/password" --log "$T/commands.log" >"$T/emulator.out" &
emulator=$!
trap 'kill $emulator 2>/dev/null || true; wait $emulator 2>/dev/null || true; rm -rf "$T"' EXIT
port="$(wait_for_emulator_port "$T/emulator.out" "$emulator")" || fail "the emulator did not start"

cat >"$T/session.sh" <<'INNER'
set -euo pipefail
T="$1" icahost="$2" vantriel="$3" port="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }
scan() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_odr_violation=0 \
    MFP_INSTALL_ROOT="$T/root" TMPDIR="$T/tmp" "$icahost" "$vantriel" \
        open-net "Bench RK730" "127.0.0.1:$port" "(Tessaline RK730 tq)" \
        set-params "$T/params.plist" start close end >"$T/host.out" 2>"$T/host.err"
    sed -n 's/^start: //p' "$T/host.out"
}
[ "$(scan)" = -36 ] || fail "a scan without the stored password: $(grep start "$T/host.out")"
printf 'open sesame' | secret-tool store --label="scan password" \
    service "Bench RK730" account "KORVALEN Scanner ZU"
[ "$(scan)" = 0 ] || fail "a scan with the stored password: $(tail -n 20 "$T/host.err")"
! grep -q "open sesame" "$T/host.out" "$T/host.err" || fail "the password reached the logs"
INNER
run_in_private_keyring 120 "$T/session.sh" "$T" "$1" "$2" "$port" || fail "session checks"
echo "icahost scan password: ok"
