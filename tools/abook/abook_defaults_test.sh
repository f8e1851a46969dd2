#!/bin/bash
# abook defaults: the file plistutil reads, launch-argument overrides, a second process.
set -euo pipefail
abook="$1"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
export XDG_DATA_HOME="$T"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$abook" --domain org.example.test defaults set ConnectPrinterKey 1 --int
plistutil -i "$T/Preferences/org.example.test.plist" | grep '<integer>1</integer>' >/dev/null \
    || fail "plistutil does not show the integer"
[ "$("$abook" --domain org.example.test defaults get ConnectPrinterKey)" = 1 ] || fail "get"
[ "$("$abook" --domain org.example.test defaults get ConnectPrinterKey -ConnectPrinterKey 2)" = 2 ] \
    || fail "argument override"

# Typed values, another process's change, removal.
"$abook" --domain org.example.test defaults set AllocateNumberFromLargest NO --bool
plistutil -i "$T/Preferences/org.example.test.plist" | grep '<false/>' >/dev/null || fail "bool"
"$abook" --domain org.example.test defaults set Address "10.0.0.5"
"$abook" --domain org.example.test defaults set Offset -3 --int
[ "$("$abook" --domain org.example.test defaults get Offset)" = -3 ] || fail "negative"
[ "$("$abook" --domain org.example.test defaults get Address)" = 10.0.0.5 ] || fail "text"
[ "$("$abook" --domain org.example.test defaults get ConnectPrinterKey)" = 1 ] || fail "kept"
"$abook" --domain org.example.test defaults remove Address
if "$abook" --domain org.example.test defaults get Address 2>/dev/null; then fail "removed"; fi

# The editor's domain by default; refused inputs leave the file alone.
"$abook" defaults set TagCell 3 --int
[ -f "$T/Preferences/com.korvalen.nd.loomfield.app.ContavelZU.plist" ] || fail "default domain"
if "$abook" defaults set TagCell x --int 2>/dev/null; then fail "bad integer accepted"; fi
if "$abook" --domain ../escape defaults set A 1 2>/dev/null; then fail "bad domain accepted"; fi
[ ! -e "$T/escape.plist" ] || fail "file outside Preferences"
echo "abook defaults: ok"
