#!/bin/bash
# abook archive / decode: the archive plistutil reads, and the records read back.
set -euo pipefail
abook="$1"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$abook" archive --kind fax 7 Ann 123 --kind email 3 Bob bob@example.com --out "$T/a.bin"
xml="$(plistutil -i "$T/a.bin")"
for key in Number Name "Index Key" Favorite FaxNumber Flag MailAddress; do
    grep -q "<key>$key</key>" <<<"$xml" || fail "plistutil does not show the key $key"
done
decoded="$("$abook" decode "$T/a.bin")"
[ "$decoded" = "$(printf 'fax\t7\tAnn\t123\nemail\t3\tBob\tbob@example.com')" ] \
    || fail "decode printed: $decoded"

# A group linked to the addresses given beside it; every kind reads back.
"$abook" archive --kind fax 3 A 0311 --kind fax 5 B 0355 --kind fax-group 1 Team 3,7 \
    --kind server 2 Files files.example --kind contact 4 Cara 0312/c@example.com \
    --kind myfax 9 Dan 0399 --kind myfax-group 1 Clients 9 \
    --kind email-group 2 List "" --out "$T/b.bin"
decoded="$("$abook" decode "$T/b.bin")"
grep -qx "$(printf 'fax-group\t1\tTeam\t3,7')" <<<"$decoded" || fail "group: $decoded"
grep -qx "$(printf 'contact\t4\tCara\t0312/c@example.com')" <<<"$decoded" || fail "contact"
grep -qx "$(printf 'myfax-group\t1\tClients\t9')" <<<"$decoded" || fail "PC-fax group"
grep -qx "$(printf 'email-group\t2\tList\t')" <<<"$decoded" || fail "empty group"
[ "$(wc -l <<<"$decoded")" = 8 ] || fail "eight records expected: $decoded"
plistutil -i "$T/b.bin" | grep '<key>Members</key>' >/dev/null || fail "members not archived"

# Refused: bad kinds, missing output, data that is no archive of records.
if "$abook" archive --kind printer 1 X y --out "$T/c.bin" 2>/dev/null; then fail "kind"; fi
if "$abook" archive --kind fax 1 X 1 2>/dev/null; then fail "no --out"; fi
printf 'bplist00 not really' >"$T/junk.bin"
if "$abook" decode "$T/junk.bin" 2>/dev/null; then fail "junk decoded"; fi
[ ! -e "$T/c.bin" ] || fail "a refused archive wrote a file"
echo "abook archive: ok"
