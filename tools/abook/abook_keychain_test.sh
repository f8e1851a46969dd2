#!/bin/bash
# abook keychain against a private Secret Service: a session bus and a keyring daemon of our
# own under a temporary HOME, so no other test or user keyring is touched. Every step is
# bounded in time.
set -euo pipefail
abook="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../Common/testing/private_keyring.sh"

# Without a session bus every call fails and nothing is written under HOME.
for cmd in get delete; do
    if env -u DISPLAY HOME="$T/nobus" DBUS_SESSION_BUS_ADDRESS="unix:path=$T/no-such-bus" \
        timeout 20 "$abook" keychain "$cmd" S A 2>/dev/null; then
        fail "keychain $cmd succeeded without a bus"
    fi
done
if printf pw | env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$T/nobus" \
    timeout 20 "$abook" keychain set S A 2>/dev/null; then
    fail "keychain set succeeded without a bus"
fi
[ -z "$(find "$T/nobus" -type f)" ] || fail "files appeared under HOME: $(find "$T/nobus" -type f)"

cat > "$T/session.sh" <<'INNER'
set -euo pipefail
abook="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'secret 1' | "$abook" keychain set S A
[ "$(secret-tool lookup service S account A)" = "secret 1" ] || fail "secret-tool does not find ours"
[ "$("$abook" keychain get S A)" = "secret 1" ] || fail "get"
printf 'secret 2\n' | "$abook" keychain set S A
[ "$(secret-tool lookup service S account A)" = "secret 2" ] || fail "modify"
printf 'other' | secret-tool store --label=theirs service S2 account B
[ "$("$abook" keychain get S2 B)" = other ] || fail "ours does not find secret-tool's item"
printf 'mine' | "$abook" keychain set S2 B
[ "$(secret-tool lookup service S2 account B)" = mine ] || fail "replacing secret-tool's item"
"$abook" keychain delete S A
if "$abook" keychain get S A 2>"$HOME/err"; then fail "deleted item found"; fi
grep -q -- "-25300" "$HOME/err" || fail "not-found status: $(cat "$HOME/err")"
if "$abook" keychain delete S A 2>/dev/null; then fail "second delete"; fi
INNER
run_in_private_keyring 60 "$T/session.sh" "$abook" || fail "session checks"
echo "abook keychain: ok"
