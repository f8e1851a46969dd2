#!/bin/bash
# abook dump and load against the device emulator: the struct script's fixture book is the
# emulator's address-book file, and both read roads must print the script's listing exactly.
#   abook_device_test.sh ABOOK DEVICE_EMULATOR FIXTURE_SCRIPT
set -euo pipefail
abook="$1"
emulator="$2"
script="$3"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../device-emulator/wait_for_port.sh"

/usr/bin/python3 "$script" "$work/fixtures"

# Starts an emulator on a book file and sets $port.
start() {
    [[ -n "$pid" ]] && kill "$pid" && wait "$pid" 2>/dev/null || true
    "$emulator" --abook "$1" --log "$work/commands.log" >"$work/emulator.out" &
    pid=$!
    port="$(wait_for_emulator_port "$work/emulator.out" "$pid")" || exit 1
}

cp "$work/fixtures/book.bin" "$work/book.bin"
start "$work/book.bin"
"$abook" dump --net "127.0.0.1:$port" --bulk >"$work/bulk.listing"
diff "$work/fixtures/book.listing" "$work/bulk.listing"
"$abook" dump --net "127.0.0.1:$port" --entries >"$work/entries.listing"
diff "$work/fixtures/book.listing" "$work/entries.listing"

# Loading the listing into an empty device, by entries and in bulk, gives the same book back.
for road in --entries --bulk; do
    rm -f "$work/empty.bin"
    start "$work/empty.bin"
    "$abook" load "$work/fixtures/book.listing" --net "127.0.0.1:$port" "$road"
    "$abook" dump --net "127.0.0.1:$port" --bulk >"$work/loaded.listing"
    diff "$work/fixtures/book.listing" "$work/loaded.listing"
done

# A malformed listing is refused before anything is sent.
printf 'fax\tx\n' >"$work/bad.listing"
if "$abook" load "$work/bad.listing" --net "127.0.0.1:$port" 2>/dev/null; then
    echo "a malformed listing was loaded" >&2
    exit 1
fi
echo "abook dump and load: ok"
