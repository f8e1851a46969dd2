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
