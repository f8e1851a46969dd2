"""Independent reader of a backup file: checks the job wrapper, the header fields and both
checksum4 sums, decrypts the body with libcrypto's Blowfish (ECB, big-endian blocks) and checks
the body's index and each block's checksum2. Prints "product", "stamp", "blocks" and "body" (hex)
lines; exits 1 with a message at the first difference.

    check_backup.py FILE KEYHEX
"""
import ctypes
import ctypes.util
import re
import struct
import sys

UEL = b"\x1b%-12345X"


def fail(message):
    sys.stderr.write("check_backup: " + message + "\n")
    sys.exit(1)


def checksum4(data):
    n = len(data) // 4
    return sum(struct.unpack(">%dI" % n, data[:4 * n])) & 0xFFFFFFFF


def checksum2(data):
    n = len(data) // 2
    return sum(struct.unpack(">%dH" % n, data[:2 * n])) & 0xFFFFFFFF


def decrypt(key, body):
    crypto = ctypes.CDLL(ctypes.util.find_library("crypto"))
    schedule = ctypes.create_string_buffer(4 * (18 + 4 * 256))
    crypto.BF_set_key(schedule, len(key), key)
    out = bytearray()
    block = ctypes.create_string_buffer(8)
    for i in range(0, len(body), 8):
        crypto.BF_ecb_encrypt(body[i:i + 8], block, schedule, 0)
        out += block.raw
    return bytes(out)


def main():
    data = open(sys.argv[1], "rb").read()
    key = bytes.fromhex(sys.argv[2])
    if not data.startswith(UEL):
        fail("no UEL at the start")
    pos = len(UEL)
    lines = []
    for _ in range(4):
        end = data.index(b"\r\n", pos)
        lines.append(data[pos:end].decode("ascii"))
        pos = end + 2
    build = re.fullmatch(r"@PJL COMMENT BUILD=(\d{12})", lines[1])
    version = re.fullmatch(r"@PJL COMMENT VERSION:BACKUP=(\d{12})", lines[2])
    if lines[0] != "@PJL" or not build or not version or lines[3] != "@PJL ENTER LANGUAGE=DOWNLOAD":
        fail("PJL lines %r" % lines)
    stamp = build.group(1)
    if version.group(1) != stamp:
        fail("two time stamps")
    header = data[pos:pos + 64]
    product = header[:16].rstrip(b"\0").decode("ascii")
    if header[16:32].rstrip(b"\0").decode("ascii") != stamp:
        fail("header time stamp")
    deviceid, = struct.unpack(">I", header[32:36])
    size, body_sum = struct.unpack(">II", header[44:52])
    binary_format, header_sum = struct.unpack(">II", header[56:64])
    if deviceid != 0x00100007 or binary_format != 2:
        fail("deviceid 0x%x binaryformat %d" % (deviceid, binary_format))
    if header[36:44] != b"\0" * 8 or header[52:56] != b"\0" * 4:
        fail("reserved header bytes")
    if header_sum != checksum4(header[:60] + b"\0" * 4):
        fail("header checksum")
    body = data[pos + 64:pos + 64 + size]
    if len(body) != size or size % 8 or checksum4(body) != body_sum:
        fail("body checksum")
    if data[pos + 64 + size:] != UEL:
        fail("closing UEL")
    plain = decrypt(key, body)
    fmt, index_size, blocks, zero = struct.unpack(">IIII", plain[:16])
    lengths = struct.unpack(">8I", plain[16:48])
    if fmt != 1 or index_size != 48 or zero != 0 or 48 + sum(lengths) > len(plain):
        fail("body index")
    at = 48
    for length in lengths:
        block = plain[at:at + length]
        declared, = struct.unpack(">I", block[10:14])
        if block[3] != 1 or declared != checksum2(block[14:]):
            fail("block checksum at %d" % at)
        at += length
    if plain[at:] != b"\0" * (len(plain) - at):
        fail("padding")
    print("product " + product)
    print("stamp " + stamp)
    print("blocks %d" % blocks)
    print("body " + plain.hex())


main()
