#!/usr/bin/env python3
"""PC-fax address files written and parsed with struct alone, from the record layout: a
UTF-16LE header, tag 4; entries (tag 1) and groups (tag 2) of fields ended by tag 3, records
ended by tag 4.

  pcfax_book.py write PATH [--entry ID NAME NUMBER]... [--group ID NAME MEMBER,MEMBER...]...
                           [--fill N]   (N further entries "Fill i", "9i", ids after the last)
  pcfax_book.py parse PATH              one line per entry: "entry ID NAME NUMBER", and
                                        "group ID NAME COUNT MEMBER,..." per group
"""
import argparse
import struct
import sys

HEADER = "KORVALEN_AIO_ADDRESS_BOOK_1000"
END_FIELD, END_RECORD, ENTRY, GROUP = 3, 4, 1, 2


def units(*values):
    return struct.pack(f"<{len(values)}H", *values)


def text(value):
    return value.encode("utf-16-le") + units(END_FIELD)


def entry(entry_id, name, number):
    return (units(ENTRY, entry_id, END_FIELD) + text(name) + text(number) + text("") + text("") +
            units(0, END_FIELD) + struct.pack("<q", 0) + units(END_FIELD) + text("") +
            units(END_RECORD))


def group(group_id, name, members):
    return (units(GROUP, group_id, END_FIELD) + text(name) + struct.pack("<q", 0) +
            units(END_FIELD, len(members), END_FIELD, *members, END_FIELD, END_RECORD))


def write(args):
    with open(args.path, "wb") as out:
        out.write(HEADER.encode("utf-16-le") + units(END_RECORD))
        last = 0
        for entry_id, name, number in args.entry:
            out.write(entry(int(entry_id), name, number))
            last = max(last, int(entry_id))
        for i in range(args.fill):
            out.write(entry(last + 1 + i, f"Fill {i}", f"9{i}"))
        for group_id, name, members in args.group:
            ids = [int(m) for m in members.split(",") if m]
            out.write(group(int(group_id), name, ids))


class Reader:
    def __init__(self, data):
        self.words = struct.unpack(f"<{len(data) // 2}H", data)
        self.pos = 0

    def unit(self):
        self.pos += 1
        return self.words[self.pos - 1]

    def field(self):
        value = self.unit()
        assert self.unit() == END_FIELD
        return value

    def string(self):
        end = self.words.index(END_FIELD, self.pos)
        value = struct.pack(f"<{end - self.pos}H", *self.words[self.pos:end]).decode("utf-16-le")
        self.pos = end + 1
        return value

    def skip_time(self):
        self.pos += 4
        assert self.unit() == END_FIELD


def parse(args):
    with open(args.path, "rb") as f:
        reader = Reader(f.read())
    header = reader.words.index(END_RECORD)
    assert struct.pack(f"<{header}H", *reader.words[:header]).decode("utf-16-le") == HEADER
    reader.pos = header + 1
    while reader.pos < len(reader.words):
        tag, record_id = reader.unit(), reader.field()
        name = reader.string()
        if tag == ENTRY:
            number = reader.string()
            reader.string(), reader.string(), reader.field()
            reader.skip_time()
            reader.string()
            print(f"entry {record_id} {name} {number}")
        else:
            reader.skip_time()
            count = reader.field()
            members = [reader.unit() for _ in range(count)]
            assert reader.unit() == END_FIELD
            print(f"group {record_id} {name} {count} {','.join(map(str, members))}")
        assert reader.unit() == END_RECORD


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    writing = commands.add_parser("write")
    writing.add_argument("path")
    writing.add_argument("--entry", nargs=3, action="append", default=[])
    writing.add_argument("--group", nargs=3, action="append", default=[])
    writing.add_argument("--fill", type=int, default=0)
    parsing = commands.add_parser("parse")
    parsing.add_argument("path")
    args = parser.parse_args()
    write(args) if args.command == "write" else parse(args)


if __name__ == "__main__":
    sys.exit(main())
