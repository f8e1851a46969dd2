#!/usr/bin/env python3
"""The interface as a C caller sees it: Listernak.h compiled by gcc as C11, the records' layout
read back from the debug information by pahole, and the library's exported symbols by nm."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE_ROOT, LIBRARY = sys.argv[1], sys.argv[2]

# Record: (size, {field: (offset, size)}), as the interface documents them.
LAYOUTS = {
    "tag_LSTK_MYFAX": (960, {
        "id": (0, 2), "name": (2, 66), "faxNumber": (68, 102), "company": (170, 130),
        "note": (300, 510), "commMode": (810, 1), "padding1": (811, 5), "timestamp": (816, 8),
        "reserved": (824, 130), "padding2": (954, 6)}),
    "tag_LSTK_MYFAX_GROUP": (144, {
        "id": (0, 2), "name": (2, 66), "padding1": (68, 4), "timestamp": (72, 8),
        "memberCount": (80, 2), "memberIds": (82, 60), "padding2": (142, 2)}),
    "tag_LSTK_FAX": (172, {
        "id": (0, 2), "name": (2, 66), "faxNumber": (68, 102), "flag": (170, 1),
        "padding1": (171, 1)}),
    "tag_LSTK_FAX_GROUP": (470, {
        "id": (0, 2), "name": (2, 66), "memberCount": (68, 2), "memberIds": (70, 400)}),
    "tag_LSTK_EMAIL": (198, {"id": (0, 2), "name": (2, 66), "address": (68, 130)}),
    "tag_LSTK_EMAIL_GROUP": (90, {
        "id": (0, 2), "memberCount": (2, 2), "name": (4, 66), "memberIds": (70, 20)}),
    "tag_LSTK_SERVERADDRESS": (724, {
        "id": (0, 2), "type": (2, 1), "padding1": (3, 1), "name": (4, 66), "address": (70, 130),
        "port": (200, 2), "loginName": (202, 196), "password": (398, 66),
        "pathName": (464, 194), "shareName": (658, 66)}),
    "tag_LSTK_EMAIL_SUBJECT": (102, {"subject": (0, 102)}),
    "tag_LSTK_EMAIL_BODY": (402, {"body": (0, 402)}),
}

KINDS = ["MyFax", "MyFaxGroup", "Fax", "FaxGroup", "EMail", "EMailGroup", "ServerAddress",
         "EMailSubject", "EMailBody"]
FUNCTIONS = {"Lstk_Initialize", "Lstk_SetHelpFileName", "LSTKData_Create", "LSTKData_Delete"} | {
    f"LSTKData_{op}_{kind}" for op in ("SetLimit", "GetCount", "GetAt", "Add") for kind in KINDS} | {
    f"LstkGADFile_{op}" for op in ("GetFileDirectory", "GetFileList", "Read", "Write", "Update",
                                   "Add")} | {"Lstk_Import", "Lstk_Export"} | {
    "Lstk_Encode", "Lstk_Decode", "Lstk_Backup", "Lstk_Restore"} | {
    f"LstkDevice_{op}" for op in ("SetDestinationDevice", "GetStatus", "ReadData", "UpdateData",
                                  "CertificationPassword")}
assert len(FUNCTIONS) == 57

FIELD = re.compile(r"^\s+.*?\b(\w+)(?:\[\d+\])*;\s+/\*\s+(\d+)\s+(\d+)\s+\*/")
SIZE = re.compile(r"/\* size: (\d+),")


def layout_of(obj, record):
    out = subprocess.run(["pahole", "-C", record, obj], check=True, capture_output=True,
                         text=True).stdout
    fields = {m.group(1): (int(m.group(2)), int(m.group(3)))
              for m in map(FIELD.match, out.splitlines()) if m}
    size = SIZE.search(out)
    return (int(size.group(1)) if size else None), fields, "hole" in out


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        source = Path(work, "caller.c")
        source.write_text('#include "Listernak/Listernak.h"\n' +
                          "".join(f"struct {r} v{i};\n" for i, r in enumerate(LAYOUTS)))
        obj = str(Path(work, "caller.o"))
        subprocess.run(["gcc", "-std=c11", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-g",
                        "-I", SOURCE_ROOT, "-c", str(source), "-o", obj], check=True)
        for record, (size, fields) in LAYOUTS.items():
            got_size, got_fields, holes = layout_of(obj, record)
            if got_size != size or got_fields != fields or holes:
                failures.append(f"{record}: size {got_size}, fields {got_fields}, holes {holes}; "
                                f"expected size {size}, fields {fields}")

    symbols = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    names = {line.split()[-1] for line in symbols if line.strip()}
    if names != FUNCTIONS:
        failures.append(f"exported {sorted(names - FUNCTIONS)} unexpectedly, "
                        f"missing {sorted(FUNCTIONS - names)}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(LAYOUTS) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
