#!/bin/bash
# The pane's Apply against a private Secret Service (a session bus and a keyring daemon of our
# own under a temporary HOME): add, replace, delete and an empty password without an item, read
# back with secret-tool and with the device module's read; then without a Secret Service, where
# the failure must reach the user. Arguments: dialmoor-apply-probe, the pane bundle,
# scan-password-probe.
set -euo pipefail
probe="$1" bundle="$2" reader="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../Common/testing/private_keyring.sh"
export QT_QPA_PLATFORM=offscreen

# Without a session bus: the keychain's line on stderr, the alert, and no file under HOME.
out=$(printf pw1 | env -u DISPLAY HOME="$T/nobus" XDG_RUNTIME_DIR="$T/nobus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$T/no-such-bus" \
    timeout 30 "$probe" "$bundle" --usb "Scanner A" 42 2>"$T/err") || fail "probe without a bus"
grep -q "^SecKeychain.* failed\. " "$T/err" || fail "no keychain line: $(cat "$T/err")"
grep -q "^alert: The password could not be stored" <<< "$out" || fail "no alert: $out"
[ -z "$(find "$T/nobus" -type f)" ] || fail "files appeared under HOME: $(find "$T/nobus" -type f)"

cat > "$T/session.sh" <<'INNER'
set -euo pipefail
probe="$1" bundle="$2" reader="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
A="KORVALEN Scanner ZU"
lookup() { secret-tool lookup service "$1" account "$A"; }
usb() { printf '%s' "$1" | "$probe" "$bundle" --usb "Scanner A" 42 2>/dev/null; }

[ -z "$(usb pw1)" ] || fail "alert on add"
[ "$(lookup "Scanner A (42)")" = pw1 ] || fail "added item"
[ "$("$reader" get "Scanner A (42)" 64 2>/dev/null)" = pw1 ] || fail "the module's read"
[ -z "$(usb pw2)" ] || fail "alert on replace"
[ "$(lookup "Scanner A (42)")" = pw2 ] || fail "replaced item"
[ -z "$(usb '')" ] || fail "alert on delete"
if lookup "Scanner A (42)" >/dev/null 2>&1; then fail "deleted item still there"; fi
[ -z "$(usb '')" ] || fail "alert for an empty password without an item"
if lookup "Scanner A (42)" >/dev/null 2>&1; then fail "an empty password stored an item"; fi
out=$(printf net | "$probe" "$bundle" --net "KORVALEN Office" 2>/dev/null)
[ -z "$out" ] || fail "alert on the network device: $out"
[ "$(lookup "KORVALEN Office")" = net ] || fail "network device item"
INNER
run_in_private_keyring 120 "$T/session.sh" "$probe" "$bundle" "$reader" || fail "session checks"
echo "pane keychain: ok"
