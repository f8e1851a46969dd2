#!/bin/bash
# The LDAP bind password that older settings left in clear text under the default "password":
# the first search moves it into a private Secret Service (read back with secret-tool) and only
# then drops the default; without a session bus it stays where it was.
set -euo pipefail
abook="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../Common/testing/private_keyring.sh"

settings() {
    "$abook" defaults set serverName 127.0.0.1
    "$abook" defaults set portNumber 1 --int   # nobody listens: the search itself fails
    "$abook" defaults set userName cn=reader
    "$abook" defaults set password 'old secret'
}

# No Secret Service: nothing may be lost.
(
    export HOME="$T/nobus" XDG_DATA_HOME="$T/nobus" XDG_CONFIG_HOME="$T/nobus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/no-such-bus"
    settings
    timeout 30 "$abook" ldap-search --to 0 2>/dev/null && fail "a search of a closed port succeeded"
    [ "$("$abook" defaults get password)" = "old secret" ] || fail "the clear-text password was dropped"
)

cat > "$T/session.sh" <<'INNER'
set -euo pipefail
abook="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_CONFIG_HOME="$HOME"
"$abook" defaults set serverName 127.0.0.1
"$abook" defaults set portNumber 1 --int
"$abook" defaults set userName cn=reader
"$abook" defaults set password 'old secret'
"$abook" ldap-search --to 0 2>/dev/null && fail "a search of a closed port succeeded"
[ "$(secret-tool lookup service 'ContavelZU LDAP 127.0.0.1' account cn=reader)" = "old secret" ] ||
    fail "the keychain does not hold the password"
if "$abook" defaults get password >/dev/null 2>&1; then fail "the clear-text default is still there"; fi
INNER
run_in_private_keyring 60 "$T/session.sh" "$abook"
echo ok
