"""Independent reader of an interface-library backup file, on pycryptodome's Blowfish.

Checks the exit sequences, the four PJL lines, the 64-byte header with both checksums, the body
deciphered under the key, the block-file header and every block's header 1 checksum. Prints
"signature", "date", "blocks" lines and one line per header 2:
    block B type T kind K count N [ids RANGES]
(RANGES for deletions, as "1-100" or "2,4-200"). Exits 1 with a message at the first fault.

    check_lstk_backup.py FILE KEYHEX
"""
import re
import struct
import sys

from Cryptodome.Cipher import Blowfish

UEL = b"\x1b%-12345X"
RECORD_SIZE = {0: 102, 2: 370, 3: 90, 5: 52, 6: 202, 7: 4}


def fail(message):
    sys.stderr.write("check_lstk_backup: " + message + "\n")
    sys.exit(1)


def sum32(data):
    n = len(data) // 4
    return sum(struct.unpack(">%dI" % n, data[:4 * n])) & 0xFFFFFFFF


def sum16(data):
    n = len(data) // 2
    return sum(struct.unpack(">%dH" % n, data[:2 * n])) & 0xFFFFFFFF


def ranges(ids):
    out, start, prev = [], None, None
    for i in ids:
        if start is None:
            start = prev = i
        elif i == prev + 1:
            prev = i
        else:
            out.append(str(start) if start == prev else "%d-%d" % (start, prev))
            start = prev = i
    if start is not None:
        out.append(str(start) if start == prev else "%d-%d" % (start, prev))
    return ",".join(out)


def walk_block(index, block):
    if len(block) < 14:
        fail("block %d shorter than header 1" % index)
    sections, version, flag = struct.unpack(">HBB", block[:4])
    declared, = struct.unpack(">I", block[10:14])
    if version != 1 or flag != 1 or declared != sum16(block[14:]):
        fail("block %d header 1 (version %d flag %d)" % (index, version, flag))
    at = 14
    for _ in range(sections):
        info_type, kind, _start, count = struct.unpack(">BBHH", block[at:at + 6])
        at += 6
        line = "block %d type %d kind %d count %d" % (index, info_type, kind, count)
        if info_type == 2:
            ids = list(struct.unpack(">%dH" % count, block[at:at + 2 * count]))
            at += 2 * count
            line += " ids " + ranges(ids)
        else:
            for _ in range(count if kind < 5 else 1):
                if kind in (1, 4):
                    members, = struct.unpack(">H", block[at + (2 if kind == 1 else 36):][:2])
                    at += 38 + 2 * members
                else:
                    at += RECORD_SIZE[kind]
        print(line)
    if at != len(block):
        fail("block %d holds %d bytes past its sections" % (index, len(block) - at))


def main():
    data = open(sys.argv[1], "rb").read()
    key = bytes.fromhex(sys.argv[2])
    if not data.startswith(UEL) or not data.endswith(UEL):
        fail("exit sequences")
    pos = len(UEL)
    lines = []
    for _ in range(4):
        end = data.index(b"\r\n", pos)
        lines.append(data[pos:end].decode("ascii"))
        pos = end + 2
    build = re.fullmatch(r"@PJL COMMENT BUILD=(\d{12})", lines[1])
    backup = re.fullmatch(r"@PJL COMMENT VERSION:BACKUP=(\d{12})", lines[2])
    if lines[0] != "@PJL" or not build or not backup or lines[3] != "@PJL ENTER LANGUAGE=DOWNLOAD":
        fail("PJL lines %r" % lines)
    header = data[pos:pos + 64]
    signature = header[:16].split(b"\0")[0].decode("ascii")
    if header[16:32].rstrip(b"\0").decode("ascii") != build.group(1):
        fail("header date")
    device, = struct.unpack(">I", header[32:36])
    length, body_sum = struct.unpack(">II", header[44:52])
    fmt, header_sum = struct.unpack(">II", header[56:64])
    if device != 0x00100007 or fmt != 2 or header[36:44] != bytes(8) or header[52:56] != bytes(4):
        fail("header words")
    if header_sum != sum32(header[:60]):
        fail("header checksum")
    body = data[pos + 64:pos + 64 + length]
    if len(body) != length or length % 8 or sum32(body) != body_sum:
        fail("body checksum")
    if pos + 64 + length + len(UEL) != len(data):
        fail("bytes after the body")
    plain = Blowfish.new(key, Blowfish.MODE_ECB).decrypt(body)
    version, first, count, zero = struct.unpack(">IIII", plain[:16])
    sizes = struct.unpack(">8I", plain[16:48])
    if version != 1 or first != 48 or count != 8 or zero != 0:
        fail("block-file header")
    end = 48 + sum(sizes)
    if end > len(plain) or plain[end:] != bytes(len(plain) - end) or len(plain) - end >= 8:
        fail("block-file padding")
    print("signature " + signature)
    print("date " + build.group(1))
    print("blocks %d" % count)
    at = 48
    for index, size in enumerate(sizes):
        walk_block(index, plain[at:at + size])
        at += size


main()
