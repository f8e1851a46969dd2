#!/bin/bash
# abook's file commands end to end: a backup checked by an independent python3 reader and
# restored, a CSV export read by python3's csv module, PC-fax files and a vCard, and a backup
# of the device emulator's address book.
#   abook_files_test.sh ABOOK DEVICE_EMULATOR FIXTURE_SCRIPT CHECK_BACKUP_SCRIPT
set -euo pipefail
abook="$1"
emulator="$2"
fixtures="$3"
check_backup="$4"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../device-emulator/wait_for_port.sh"
export XDG_DATA_HOME="$work/data"

printf '%s\n' \
    $'email\t1\tAnn\tann@example.com' \
    $'email-group\t2\tFriends\t1' \
    $'server\t4\tScans\t1\tfiles.example.com\t445\tscanner\tincoming\tdocs' \
    $'fax\t7\tOffice\t0301-555\t0\t0' \
    $'fax\t9\tHome\t0301-777\t0\t0' \
    $'fax-group\t1\tAll\t7,9' \
    $'subject\tScan from the device' \
    $'myfax\t1\tDoe, Jane\t0301-1\tCaf\xc3\xa9 "Lux"\tnote' \
    $'myfax\t2\tPlain\t0301-2\t\t' >"$work/book.listing"
grep -v '^myfax' "$work/book.listing" >"$work/device.listing"
grep '^myfax' "$work/book.listing" >"$work/myfax.listing"

# Backup: the independent reader, then the restore gives the device records back.
"$abook" backup "$work/x.ndk" --from "$work/book.listing"
/usr/bin/python3 "$check_backup" "$work/x.ndk" 6f0b93c2d7e415 >"$work/check.out"
grep -qx 'product PLOV-WQS' "$work/check.out"
grep -qx 'blocks 8' "$work/check.out"
[[ "$(stat -c %a "$work/x.ndk")" == 600 ]]
"$abook" restore "$work/x.ndk" >"$work/restored.listing"
diff "$work/device.listing" "$work/restored.listing"

# CSV export of the PC-fax entries, as python3's csv module reads it.
"$abook" csv-export --kind 2 "$work/y.csv" --from "$work/book.listing"
/usr/bin/python3 - "$work/y.csv" "$work/myfax.listing" <<'PY'
import csv, sys
raw = open(sys.argv[1], "rb").read()
assert raw.count(b"\r\n") == 2 and raw.endswith(b"\r\n"), raw
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
expected = [line.rstrip("\n").split("\t")[2:] for line in open(sys.argv[2], encoding="utf-8")]
assert rows == expected, (rows, expected)
assert all(len(row) == 4 for row in rows)
PY
"$abook" csv-import --kind 2 "$work/y.csv" >"$work/imported.listing"
diff <(cut -f3- "$work/myfax.listing") <(cut -f3- "$work/imported.listing")

# PC-fax files keep numbers and texts.
"$abook" pxd-write "$work/b.pxd" --from "$work/book.listing"
"$abook" pxd-read "$work/b.pxd" >"$work/pxd.listing"
diff "$work/myfax.listing" "$work/pxd.listing"

printf 'BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Card Person\r\nTEL;WORK;FAX:(030) 1-2\r\nEND:VCARD\r\n' >"$work/c.vcf"
"$abook" vcard-import --to 2 "$work/c.vcf" >"$work/card.listing"
[[ "$(cat "$work/card.listing")" == $'myfax\t0\tCard Person\t0301-2\t\t' ]]
if "$abook" restore "$work/missing.ndk" 2>/dev/null; then exit 1; fi

# A backup straight from the device emulator restores to what a dump reads.
/usr/bin/python3 "$fixtures" "$work/fixtures"
cp "$work/fixtures/book.bin" "$work/book.bin"
"$emulator" --abook "$work/book.bin" >"$work/emulator.out" &
pid=$!
port="$(wait_for_emulator_port "$work/emulator.out" "$pid")"
"$abook" backup "$work/device.ndk" --net "127.0.0.1:$port"
"$abook" dump --net "127.0.0.1:$port" >"$work/dump.listing"
"$abook" restore "$work/device.ndk" >"$work/device-restored.listing"
diff "$work/dump.listing" "$work/device-restored.listing"
echo "abook files: all checks passed"
