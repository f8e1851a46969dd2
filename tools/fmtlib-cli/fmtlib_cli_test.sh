#!/usr/bin/env bash
# Black-box checks of fmtlib-cli against zlib-flate (qpdf) and iconv.
set -euo pipefail
cli="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

: > "$work/empty"
head -c 10240 /dev/urandom > "$work/piece"
head -c 1048576 /dev/urandom > "$work/random"
for i in $(seq 1 20000); do echo "BT /F1 12 Tf $i 700 Td (line $i) Tj ET"; done > "$work/text"

for f in empty piece random text; do
    "$cli" deflate < "$work/$f" | zlib-flate -uncompress | cmp - "$work/$f"
    echo "deflate $f: ok"
done

for locale in C C.UTF-8; do
    got="$(printf '\xe9t\xe9' | LC_ALL=$locale "$cli" cvt 2 | iconv -f UTF-16BE -t UTF-8)"
    [ "$got" = "été" ] || { echo "cvt under $locale gave '$got'" >&2; exit 1; }
    echo "cvt under $locale: ok"
done

if printf 'x' | "$cli" cvt 5 > /dev/null 2>&1; then
    echo "cvt 5 should fail" >&2
    exit 1
fi

# Offsets recorded by the object writer, from the table and the xref work file, each point at
# its "n 0 obj" line in the bytes written.
for n in 7680 7681 15361; do
    "$cli" objects "$n" "$work/objects.bin" > "$work/offsets.txt"
    /usr/bin/python3 - "$n" "$work/objects.bin" "$work/offsets.txt" <<'PY'
import re, sys
count, data = int(sys.argv[1]), open(sys.argv[2], "rb").read()
lines = open(sys.argv[3]).read().split("\n")
spill = int(lines[0].split()[1])
offsets = {int(a): int(b) for a, b in (l.split() for l in lines[1:] if l)}
assert sorted(offsets) == list(range(1, count + 1)), "object numbers"
for number, offset in offsets.items():
    assert data.startswith(b"%d 0 obj\n<<\n>>\nendobj\n" % number, offset), (number, offset)
found = {int(m.group(1)): m.start() for m in re.finditer(rb"(?m)^(\d+) 0 obj\n", data)}
assert found == offsets, "independent scan differs"
blocks = (count - 1) // 7680 if count > 7680 else 0
assert spill == blocks * 7680 * 4, ("xref work file", spill)
PY
    echo "objects $n: ok"
done
