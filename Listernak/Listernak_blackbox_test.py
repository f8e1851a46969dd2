#!/usr/bin/env python3
"""The built library driven as a C caller would, through ctypes, with record structures written
from the documented offsets (not from Listernak.h), and strings made by the object runtime's
own C functions."""
import ctypes
import os
import subprocess
import sys
import tempfile

LIBRARY = sys.argv[1]
LIMIT_OVER, NULL_DATA, NO_BUNDLE = 0x20000002, 0x2000000A, 0x20000101


class Fax(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("id", ctypes.c_uint16), ("name", ctypes.c_uint16 * 33),
                ("faxNumber", ctypes.c_uint16 * 51), ("flag", ctypes.c_uint8),
                ("padding1", ctypes.c_uint8)]


MYFAX_SIZE = 960
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: {got!r}, expected {expected!r}")


def text(units, value):
    for i, ch in enumerate(value.encode("utf-16-le")[::2]):
        units[i] = ch


def fax(i):
    record = Fax()
    record.id = i + 1
    text(record.name, f"Fax {i}")
    text(record.faxNumber, f"0301{i:04d}")
    record.flag = i & 1
    record.padding1 = 0xA5  # carried as given, like every byte
    return record


def main():
    # Nothing of a bundle: the install root is an empty folder.
    root = tempfile.mkdtemp()
    os.environ["MFP_INSTALL_ROOT"] = root
    check("fax size", ctypes.sizeof(Fax), 172)
    lstk = ctypes.CDLL(LIBRARY)
    cf = ctypes.CDLL("libplatform_cf.so")  # the runtime the library itself loaded

    lstk.LSTKData_Create.restype = ctypes.c_void_p
    lstk.LSTKData_Delete.argtypes = [ctypes.c_void_p]
    lstk.LSTKData_Add_Fax.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(Fax)]
    lstk.LSTKData_Add_Fax.restype = ctypes.c_uint32
    lstk.LSTKData_GetCount_Fax.argtypes = [ctypes.c_void_p]
    lstk.LSTKData_GetCount_Fax.restype = ctypes.c_int32
    lstk.LSTKData_GetAt_Fax.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(Fax)]
    lstk.LSTKData_GetAt_Fax.restype = ctypes.c_uint32
    lstk.LSTKData_GetAt_MyFax.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p]
    lstk.LSTKData_GetAt_MyFax.restype = ctypes.c_uint32
    lstk.Lstk_Initialize.restype = ctypes.c_uint32
    lstk.Lstk_SetHelpFileName.argtypes = [ctypes.c_void_p]
    lstk.Lstk_SetHelpFileName.restype = ctypes.c_uint32
    cf.CFStringCreateWithCString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32]
    cf.CFStringCreateWithCString.restype = ctypes.c_void_p
    cf.CFRelease.argtypes = [ctypes.c_void_p]

    data = lstk.LSTKData_Create()
    check("LSTKData_Create", data is not None, True)
    records = (Fax * 201)(*[fax(i) for i in range(201)])
    check("LSTKData_Add_Fax(201)", lstk.LSTKData_Add_Fax(data, 201, records), LIMIT_OVER)
    check("LSTKData_GetCount_Fax", lstk.LSTKData_GetCount_Fax(data), 200)
    out = Fax()
    check("LSTKData_GetAt_Fax(199)", lstk.LSTKData_GetAt_Fax(data, 199, ctypes.byref(out)), 0)
    check("record 199", bytes(out), bytes(records[199]))
    check("LSTKData_GetAt_Fax(200)", lstk.LSTKData_GetAt_Fax(data, 200, ctypes.byref(out)),
          0x20000005)
    buffer = ctypes.create_string_buffer(MYFAX_SIZE)
    check("LSTKData_GetAt_MyFax(NULL, -1)", lstk.LSTKData_GetAt_MyFax(None, -1, buffer),
          NULL_DATA)
    lstk.LSTKData_Delete(data)

    check("Lstk_Initialize without a bundle", lstk.Lstk_Initialize(), NO_BUNDLE)
    folder = cf.CFStringCreateWithCString(None, b"/opt/korvalen/Help", 0x08000100)
    check("Lstk_SetHelpFileName", lstk.Lstk_SetHelpFileName(folder), 0)
    cf.CFRelease(folder)
    check("Lstk_SetHelpFileName(NULL)", lstk.Lstk_SetHelpFileName(None), 0)
    os.rmdir(root)

    symbols = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], check=True,
                             capture_output=True, text=True).stdout.split()[2::3]
    foreign = [s for s in symbols
               if not s.startswith(("Lstk_", "LSTKData_", "LstkGADFile_", "LstkDevice_"))]
    check("names other than Lstk_, LSTKData_, LstkGADFile_ and LstkDevice_", foreign, [])
    check("exported functions", len(symbols), 57)

    for failure in failures:
        print("FAIL:", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
