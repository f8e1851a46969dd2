#!/bin/bash
# lstk's address-book commands against the device emulator started from the command line, and
# backup files exchanged with abook: the read equals abook's dump (names as one byte per
# character), a backup passes the independent reader and is private, abook restores ours and we
# restore abook's of the same family, but not its file without device information.
#   lstk_device_test.sh LSTK ABOOK DEVICE_EMULATOR FIXTURE_SCRIPT CHECK_SCRIPT
set -euo pipefail
lstk="$1"
abook="$2"
emulator="$3"
fixtures="$4"
check="$5"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data"
source "$(dirname "$0")/../device-emulator/wait_for_port.sh"

/usr/bin/python3 "$fixtures" "$work/fixtures"
cp "$work/fixtures/book.bin" "$work/book.bin"
cp "$work/fixtures/book.bin" "$work/usb-book.bin"
"$emulator" --abook "$work/book.bin" >"$work/emulator.out" 2>"$work/emulator.log" &
pid=$!
net="127.0.0.1:$(wait_for_emulator_port "$work/emulator.out" "$pid")"

# The read over both transports, against abook's dump: the same lines, a UTF-8 name shown by
# its bytes.
"$lstk" read --net "$net" >"$work/read.listing" 2>/dev/null
"$abook" dump --net "$net" >"$work/dump.listing" 2>/dev/null
[[ -s "$work/read.listing" ]]
diff <(grep -v '^email	5	' "$work/read.listing") <(grep -v '^email	5	' "$work/dump.listing")
grep -qx $'email\t5\tM\xc3\x83\xc2\xbcller\tm@example.com' "$work/read.listing"
"$lstk" read --usb 0x01200000 --emulate "$work/usb-book.bin" >"$work/usb.listing" 2>/dev/null
diff "$work/read.listing" "$work/usb.listing"

# Our backup: the independent reader, mode 600, our restore and abook's.
"$lstk" backup "$work/ours.ndk" --net "$net" >/dev/null 2>&1
/usr/bin/python3 "$check" "$work/ours.ndk" 6f0b93c2d7e415 >"$work/check.out"
grep -qx 'signature TORVE-AIO-WQS' "$work/check.out"
grep -qx 'block 2 type 2 kind 3 count 198 ids 2,4-200' "$work/check.out"
[[ "$(stat -c %a "$work/ours.ndk")" == 600 ]]
"$lstk" restore "$work/ours.ndk" 2>/dev/null | diff "$work/read.listing" -
"$abook" restore "$work/ours.ndk" 2>/dev/null | diff "$work/dump.listing" -

# abook's backups: of this family (signature flag 1) restored, without device information
# ("PLOV-WQS") refused.
"$abook" backup "$work/theirs.ndk" --net "$net" --signature-flag 1 2>/dev/null
"$lstk" restore "$work/theirs.ndk" 2>/dev/null | diff "$work/read.listing" -
"$abook" backup "$work/plain.ndk" --net "$net" 2>/dev/null
if "$lstk" restore "$work/plain.ndk" >"$work/plain.out" 2>"$work/plain.err"; then exit 1; fi
grep -q 'Lstk_Restore: Bad binary header$' "$work/plain.err"
grep -q 'restore failed: 20000008' "$work/plain.err"
echo "lstk device commands: 1 passed, 0 failed"
