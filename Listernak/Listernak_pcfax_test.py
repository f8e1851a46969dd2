#!/usr/bin/env python3
"""The PC-fax road as the fax plug-in drives it, through ctypes: list the model folder, add
entries to the file found there, export fax numbers as CSV. Files are built and parsed here with
struct and csv, independent of the library."""
import csv
import ctypes
import os
import struct
import sys
import tempfile

LIBRARY = sys.argv[1]
LIMIT_OVER = 0x20000002
HEADER = "KORVALEN_AIO_ADDRESS_BOOK_1000"
MYFAX_SIZE, FAX_SIZE = 960, 172
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: {got!r}, expected {expected!r}")


class CFRange(ctypes.Structure):
    _fields_ = [("location", ctypes.c_long), ("length", ctypes.c_long)]


def units(*values):
    return struct.pack(f"<{len(values)}H", *values)


def text(value):
    return value.encode("utf-16-le")


def pxd_entry(entry_id, name, number):
    return (units(1, entry_id, 3) + text(name) + units(3) + text(number) + units(3, 3, 3, 0, 3) +
            struct.pack("<q", 0) + units(3, 3, 4))


def parse_entries(data):
    """(id, name, number) of every PC-fax entry of a file."""
    words = struct.unpack(f"<{len(data) // 2}H", data)
    pos = words.index(4) + 1
    check("header", bytes(data[:pos * 2 - 2]).decode("utf-16-le"), HEADER)
    entries = []
    while pos < len(words):
        tag, entry_id = words[pos], words[pos + 1]
        pos += 3
        fields = []
        while len(fields) < 2:
            end = words.index(3, pos)
            fields.append(bytes(data[pos * 2:end * 2]).decode("utf-16-le"))
            pos = end + 1
        if tag == 1:
            entries.append((entry_id, *fields))
        pos = words.index(4, pos) + 1
    return entries


def record(size, offsets, values):
    raw = bytearray(size)
    for offset, value in zip(offsets, values):
        if isinstance(value, int):
            raw[offset:offset + 2] = struct.pack("<H", value)
        else:
            raw[offset:offset + 2 * len(value)] = text(value)
    return bytes(raw)


def main():
    home = tempfile.mkdtemp()
    os.environ["XDG_DATA_HOME"] = home
    folder = os.path.join(home, "Application Support/KORVALEN/Tessaline RK730 tq")
    os.makedirs(folder)
    held = [i for i in range(1, 600) if i % 6 != 0][:495]  # gaps at 6, 12, 18, ...
    fixture = os.path.join(folder, "Book.PXD")
    with open(fixture, "wb") as out:
        out.write(text(HEADER) + units(4))
        for i in held:
            out.write(pxd_entry(i, f"Name {i}", f"0{i}"))

    lstk = ctypes.CDLL(LIBRARY)
    cf = ctypes.CDLL("libplatform_cf.so")
    cf.CFStringCreateWithCString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32]
    cf.CFStringCreateWithCString.restype = ctypes.c_void_p
    cf.CFStringGetLength.argtypes = [ctypes.c_void_p]
    cf.CFStringGetLength.restype = ctypes.c_long
    cf.CFStringGetCharacters.argtypes = [ctypes.c_void_p, CFRange, ctypes.c_void_p]
    cf.CFRelease.argtypes = [ctypes.c_void_p]
    for name in ("LstkGADFile_GetFileList", "LSTKData_Create"):
        getattr(lstk, name).restype = ctypes.c_void_p
    for name in ("LstkGADFile_Add", "Lstk_Export", "LSTKData_Add_MyFax", "LSTKData_Add_Fax"):
        getattr(lstk, name).restype = ctypes.c_uint32
    lstk.LstkGADFile_Add.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    lstk.Lstk_Export.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
    lstk.LSTKData_Add_MyFax.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p]
    lstk.LSTKData_Add_Fax.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p]
    lstk.LSTKData_Delete.argtypes = [ctypes.c_void_p]

    listing = lstk.LstkGADFile_GetFileList()
    length = cf.CFStringGetLength(listing)
    chars = (ctypes.c_uint16 * length)()
    cf.CFStringGetCharacters(listing, CFRange(0, length), chars)
    cf.CFRelease(listing)
    check("file list", bytes(chars).decode("utf-16-le"), "Book.PXD\0")

    path = cf.CFStringCreateWithCString(None, fixture.encode(), 0x08000100)
    add = lstk.LSTKData_Create()
    for i in range(10):
        entry = record(MYFAX_SIZE, (0, 2, 68), (0, f"New {i}", f"99{i}"))
        check("LSTKData_Add_MyFax", lstk.LSTKData_Add_MyFax(add, 1, entry), 0)
    check("LstkGADFile_Add", lstk.LstkGADFile_Add(path, add), LIMIT_OVER)
    lstk.LSTKData_Delete(add)
    cf.CFRelease(path)
    with open(fixture, "rb") as f:
        entries = parse_entries(f.read())
    check("entries after the add", len(entries), 500)
    check("new ids", [e[0] for e in entries[495:]], [6, 12, 18, 24, 30])
    check("new names", [e[1] for e in entries[495:]], [f"New {i}" for i in range(5)])

    faxes = lstk.LSTKData_Create()
    rows = [(3, "Ann, Jr", "0123"), (7, 'Say "hi"', "*99#")]
    for row in rows:
        lstk.LSTKData_Add_Fax(faxes, 1, record(FAX_SIZE, (0, 2, 68), row))
    target = os.path.join(home, "fax.csv")
    path = cf.CFStringCreateWithCString(None, target.encode(), 0x08000100)
    check("Lstk_Export", lstk.Lstk_Export(path, 0, faxes), 0)
    cf.CFRelease(path)
    lstk.LSTKData_Delete(faxes)
    with open(target, encoding="latin-1", newline="") as f:
        check("exported rows", [tuple(r) for r in csv.reader(f)],
              [(str(i), n, x) for i, n, x in rows])

    source = os.path.join(home, "mail.csv")
    with open(source, "w", encoding="latin-1", newline="") as f:
        csv.writer(f).writerows([(1, "Ann, \"A\"", "ann@example.org"), (2, "Bad", "a+b@c"),
                                 (3, "Caf\u00e9 line\nbreak", "c@d")])
    lstk.Lstk_Import.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
    lstk.Lstk_Import.restype = ctypes.c_uint32
    lstk.LSTKData_GetCount_EMail.argtypes = [ctypes.c_void_p]
    lstk.LSTKData_GetCount_EMail.restype = ctypes.c_int32
    mails = lstk.LSTKData_Create()
    path = cf.CFStringCreateWithCString(None, source.encode(), 0x08000100)
    check("Lstk_Import", lstk.Lstk_Import(None, path, 1, mails), 0)
    cf.CFRelease(path)
    # The plus sign fails the address check; the line feed and the e-acute fail the name check
    # in the C locale.
    check("imported e-mail rows", lstk.LSTKData_GetCount_EMail(mails), 1)
    lstk.LSTKData_Delete(mails)

    for failure in failures:
        print("FAIL:", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
