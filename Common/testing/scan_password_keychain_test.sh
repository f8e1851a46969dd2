#!/bin/bash
# The scan password against a private Secret Service: a session bus and a keyring daemon of our
# own under a temporary HOME, so no other keyring is touched. Every step is bounded in time.
set -euo pipefail
probe="$1"
source "$(dirname "${BASH_SOURCE[0]}")/private_keyring.sh"

# Without a session bus every call fails and nothing is written under HOME.
nobus() {
    env -u DISPLAY HOME="$T/nobus" DBUS_SESSION_BUS_ADDRESS="unix:path=$T/no-such-bus" \
        timeout 20 "$probe" "$@"
}
if printf pw | nobus store "Printer (5)" 2>/dev/null; then fail "store without a bus"; fi
if printf '' | nobus store "Printer (5)" 2>/dev/null; then fail "delete without a bus"; fi
if nobus get "Printer (5)" 8 2>/dev/null; then fail "get without a bus"; fi
[ -z "$(find "$T/nobus" -type f)" ] || fail "files appeared under HOME: $(find "$T/nobus" -type f)"

cat > "$T/session.sh" <<'INNER'
set -euo pipefail
probe="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
S="Printer (5)"
A="KORVALEN Scanner ZU"
lookup() { secret-tool lookup service "$1" account "$A"; }
count() { secret-tool search --all service "$1" account "$A" 2>/dev/null | grep -c '^secret = ' || true; }

printf abc | "$probe" store "$S" 2>/dev/null || fail "store"
[ "$(lookup "$S")" = abc ] || fail "stored item not found by secret-tool"
printf abc | "$probe" store "$S" 2>/dev/null || fail "store again"
[ "$(count "$S")" = 1 ] || fail "the same password twice left $(count "$S") items"
printf 'new secret' | "$probe" store "$S" 2>/dev/null || fail "replace"
[ "$(lookup "$S")" = "new secret" ] || fail "replaced item"
[ "$("$probe" get "$S" 2 2>/dev/null)" = ne ] || fail "a 2-byte buffer"
[ "$("$probe" get "$S" 64 2>/dev/null)" = "new secret" ] || fail "get"
printf '' | "$probe" store "$S" 2>/dev/null || fail "delete"
if lookup "$S" >/dev/null 2>&1; then fail "deleted item still there"; fi
if printf '' | "$probe" store "$S" 2>"$HOME/err"; then fail "deleting a missing item"; fi
grep -qx "SecKeychainFindGenericPassword failed. -25300" "$HOME/err" || fail "$(cat "$HOME/err")"
grep -qx "status -25300" "$HOME/err" || fail "not-found status: $(cat "$HOME/err")"
printf 'theirs' | secret-tool store --label=pane service "Office RK730" account "$A"
[ "$("$probe" get "Office RK730" 64 2>/dev/null)" = theirs ] || fail "item stored by secret-tool"
INNER
run_in_private_keyring 90 "$T/session.sh" "$probe" || fail "session checks"
echo "scan password keychain: ok"
