#!/bin/bash
# abook read, update, status and certify through the facade against the device emulator; the
# saved book file is read back by the fixture script.
#   abook_facade_test.sh ABOOK DEVICE_EMULATOR FIXTURE_SCRIPT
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
export XDG_DATA_HOME="$work/data"

/usr/bin/python3 "$script" "$work/fixtures"

# Starts an emulator on a book file (further options after it) and sets $port.
start() {
    [[ -n "$pid" ]] && kill "$pid" && wait "$pid" 2>/dev/null || true
    "$emulator" --abook "$@" --log "$work/commands.log" >"$work/emulator.out" &
    pid=$!
    port="$(wait_for_emulator_port "$work/emulator.out" "$pid")" || exit 1
}

cp "$work/fixtures/book.bin" "$work/book.bin"
start "$work/book.bin"
for version in 2 3; do
    "$abook" read --net "127.0.0.1:$port" --pab-version "$version" >"$work/read$version.listing"
    diff "$work/fixtures/book.listing" "$work/read$version.listing"
done
[[ "$("$abook" status --net "127.0.0.1:$port")" == "0x21000001" ]]

# An edited book written by entry commands and in bulk: the saved book is the listing.
sed -e 's/\tOffice\t/\tHead office\t/' -e '/\tBob\t/d' -e 's/^email-group\t1\tTeam\t1,2$/email-group\t1\tTeam\t1,5/' \
    "$work/fixtures/book.listing" >"$work/listing2"
printf 'fax\t7\tNew\t555\t0\t0\n' >>"$work/listing2"
for version in 2 3; do
    cp "$work/fixtures/book.bin" "$work/book.bin"
    start "$work/book.bin"
    "$abook" update "$work/listing2" --net "127.0.0.1:$port" --pab-version "$version"
    /usr/bin/python3 "$script" --read-book "$work/book.bin" >"$work/saved.listing"
    sort "$work/listing2" | diff - <(sort "$work/saved.listing")
done

# A locked device: a wrong passcode, a warning, then the right one.
cp "$work/fixtures/book.bin" "$work/book.bin"
start "$work/book.bin" --lock admin --admin-password 1234
printf 'prompt 1111\nalert OK\nprompt 1234\n' >"$work/answers"
[[ "$("$abook" certify --net "127.0.0.1:$port" --answers "$work/answers" 2>"$work/certify.err")" == "0x00000000" ]]
grep -q '^prompt: ' "$work/certify.err"
grep -q '^alert: ' "$work/certify.err"
if grep -q '1234\|1111' "$work/certify.err"; then
    echo "a passcode was printed" >&2
    exit 1
fi
echo "abook read, update, status and certify: ok"
