#!/usr/bin/env python3
"""The device road as the fax plug-in drives it, through ctypes: the emulator program started
with an address-book file, the library's read over HTTP compared with that book, and a backup of
what was read checked by the independent reader.

    Listernak_device_test.py LIBRARY SOURCE_ROOT EMULATOR FIXTURE_SCRIPT CHECK_SCRIPT
"""
import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

LIBRARY, SOURCE_ROOT, EMULATOR, FIXTURES, CHECK = sys.argv[1:6]
UTF8 = 0x08000100
FAX_SIZE, EMAIL_SIZE = 172, 198
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: {got!r}, expected {expected!r}")


def units_text(raw):
    """The zero-terminated UTF-16 text at the start of raw."""
    chars = struct.unpack(f"<{len(raw) // 2}H", raw)
    return "".join(map(chr, chars[:chars.index(0)] if 0 in chars else chars))


def byte_text(utf8):
    """A name as the interface library shows it: one character per byte."""
    return utf8.encode("utf-8").decode("latin-1")


def start_emulator(work, book):
    out = open(os.path.join(work, "emulator.out"), "w")
    process = subprocess.Popen([EMULATOR, "--abook", book], stdout=out,
                               stderr=subprocess.DEVNULL)
    for _ in range(300):
        match = re.search(r"listening on 127\.0\.0\.1 port (\d+)",
                          open(os.path.join(work, "emulator.out")).read())
        if match:
            return process, int(match.group(1))
        time.sleep(0.1)
    process.kill()
    raise SystemExit("the emulator did not start")


def install_root(work):
    """An install root whose framework folder holds the library's bundle files."""
    bundle = os.path.join(work, "root/Frameworks/Listernak.framework/Contents")
    os.makedirs(os.path.join(bundle, "Resources/en.lproj"))
    shutil.copy(os.path.join(SOURCE_ROOT, "Listernak/Resources/Info.plist"), bundle)
    shutil.copy(os.path.join(SOURCE_ROOT, "Listernak/Resources/en.lproj/Localizable.strings"),
                os.path.join(bundle, "Resources/en.lproj"))
    return os.path.join(work, "root")


def expected_records(listing):
    fax, email = [], []
    for line in listing.splitlines():
        fields = line.split("\t")
        if fields[0] == "fax":
            fax.append((int(fields[1]), byte_text(fields[2]), fields[3], int(fields[4])))
        elif fields[0] == "email":
            email.append((int(fields[1]), byte_text(fields[2]), fields[3]))
    return fax, email


def main():
    work = tempfile.mkdtemp()
    subprocess.run(["/usr/bin/python3", FIXTURES, os.path.join(work, "fixtures")], check=True,
                   stdout=subprocess.DEVNULL)
    book = os.path.join(work, "book.bin")
    shutil.copy(os.path.join(work, "fixtures/book.bin"), book)
    expected_fax, expected_email = expected_records(
        open(os.path.join(work, "fixtures/book.listing"), encoding="utf-8").read())
    os.environ["MFP_INSTALL_ROOT"] = install_root(work)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    emulator, port = start_emulator(work, book)
    try:
        lstk = ctypes.CDLL(LIBRARY)
        cf = ctypes.CDLL("libplatform_cf.so")
        cf.CFStringCreateWithCString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32]
        cf.CFStringCreateWithCString.restype = ctypes.c_void_p
        cf.CFRelease.argtypes = [ctypes.c_void_p]
        lstk.LSTKData_Create.restype = ctypes.c_void_p
        lstk.LSTKData_Delete.argtypes = [ctypes.c_void_p]
        lstk.Lstk_Initialize.restype = ctypes.c_uint32
        lstk.LstkDevice_SetDestinationDevice.argtypes = [ctypes.c_void_p, ctypes.c_uint16,
                                                         ctypes.c_void_p]
        lstk.LstkDevice_SetDestinationDevice.restype = ctypes.c_uint32
        lstk.LstkDevice_ReadData.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32,
                                             ctypes.c_void_p]
        lstk.LstkDevice_ReadData.restype = ctypes.c_uint32
        lstk.Lstk_Backup.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lstk.Lstk_Backup.restype = ctypes.c_uint32
        for kind in ("Fax", "EMail"):
            getattr(lstk, f"LSTKData_GetCount_{kind}").argtypes = [ctypes.c_void_p]
            getattr(lstk, f"LSTKData_GetCount_{kind}").restype = ctypes.c_int32
            getattr(lstk, f"LSTKData_GetAt_{kind}").argtypes = [ctypes.c_void_p, ctypes.c_int32,
                                                               ctypes.c_void_p]
            getattr(lstk, f"LSTKData_GetAt_{kind}").restype = ctypes.c_uint32

        def cfstring(text):
            return cf.CFStringCreateWithCString(None, text.encode(), UTF8)

        check("Lstk_Initialize", lstk.Lstk_Initialize(), 0)
        address = cfstring(f"127.0.0.1:{port}")
        check("SetDestinationDevice", lstk.LstkDevice_SetDestinationDevice(None, 1, address), 0)
        cf.CFRelease(address)
        data = lstk.LSTKData_Create()
        empty = cfstring("")
        check("ReadData", lstk.LstkDevice_ReadData(None, data, 0x800, empty), 0)
        cf.CFRelease(empty)

        fax = []
        raw = ctypes.create_string_buffer(FAX_SIZE)
        for i in range(lstk.LSTKData_GetCount_Fax(data)):
            check(f"GetAt_Fax {i}", lstk.LSTKData_GetAt_Fax(data, i, raw), 0)
            fax.append((struct.unpack("<H", raw.raw[:2])[0], units_text(raw.raw[2:68]),
                        units_text(raw.raw[68:170]), raw.raw[170]))
        check("fax records", fax, expected_fax)
        email = []
        raw = ctypes.create_string_buffer(EMAIL_SIZE)
        for i in range(lstk.LSTKData_GetCount_EMail(data)):
            check(f"GetAt_EMail {i}", lstk.LSTKData_GetAt_EMail(data, i, raw), 0)
            email.append((struct.unpack("<H", raw.raw[:2])[0], units_text(raw.raw[2:68]),
                          units_text(raw.raw[68:198])))
        check("e-mail records", email, expected_email)

        backup = os.path.join(work, "device.ndk")
        path = cfstring(backup)
        check("Lstk_Backup", lstk.Lstk_Backup(path, data), 0)
        cf.CFRelease(path)
        lstk.LSTKData_Delete(data)
        report = subprocess.run(["/usr/bin/python3", CHECK, backup, "6f0b93c2d7e415"],
                                capture_output=True, text=True)
        check("independent reader", (report.returncode, report.stderr), (0, ""))
        check("signature", report.stdout.splitlines()[:1], ["signature TORVE-AIO-WQS"])
        check("fax entries in the backup",
              "block 3 type 1 kind 3 count 2" in report.stdout.splitlines(), True)
        check("mode", oct(os.stat(backup).st_mode & 0o777), "0o600")

        symbols = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], check=True,
                                 capture_output=True, text=True).stdout.splitlines()
        names = {line.split()[-1] for line in symbols if line.strip()}
        check("exported names", len(names), 57)
        check("of the interface", {n for n in names if not re.match(r"Lstk|LSTKData_", n)}, set())
    finally:
        emulator.terminate()
        emulator.wait()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
