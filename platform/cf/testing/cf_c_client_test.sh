#!/usr/bin/env bash
# The C caller's UTF-16LE bytes equal iconv's, its Latin-1 bytes Python's encode('latin-1',
# 'replace').
set -euo pipefail
client="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'Gr\xc3\xbc\xc3\x9fe \xe2\x82\xac 5, \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 caf\xc3\xa9\n' > "$work/in.txt"
"$client" "$work/in.txt" "$work/out.utf16le" "$work/out.latin1"
iconv -f UTF-8 -t UTF-16LE "$work/in.txt" > "$work/expected.utf16le"
/usr/bin/python3 -c "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode('utf-8').encode('latin-1', 'replace'))" "$work/in.txt" > "$work/expected.latin1"
cmp "$work/out.utf16le" "$work/expected.utf16le"
cmp "$work/out.latin1" "$work/expected.latin1"
