#!/bin/sh
# kvd_blackbox_test.sh KVD_BLACKBOX PYTHON3 DIR: the program's thumbnail read by netpbm, and
# its empty document's trailer read by python3.
set -eu
rm -rf "$3" && mkdir -p "$3"
cd "$3"
"$1" .
bmptopnm t.bmp | cmp - in.ppm
test ! -e thumb.tmp
"$2" - <<'PY'
import struct
data = open("empty.kvd", "rb").read()
body = struct.unpack("<I", data[-4:])[0]
start = len(data) - body - 2
assert data[start] == 0x65 and data[start + 1] == body, (data[start:start + 2].hex(), body)
assert data[start + 2:start + 5] == b"\x80\x01\x00", data[start + 2:start + 5].hex()
print("ok")
PY
