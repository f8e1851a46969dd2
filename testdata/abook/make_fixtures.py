#!/usr/bin/python3
"""Writes the device address-book byte fixtures with the struct module, independently of the
C++ packers: record images, bulk download images (good and malformed) and the empty backup
body with its block checksums. Usage: make_fixtures.py OUTPUT_DIR
With --read-book FILE it prints the listing of a book file the emulator saved instead."""
import os
import struct
import sys


def text(value, width, capacity):
    data = value.encode("utf-8")[:capacity]
    return data + b"\0" * (width - len(data))


def fax(number, name, fax_number, flag=0, reserve=0):
    return struct.pack(">H34s52sBB", number, text(name, 34, 32), text(fax_number, 52, 50),
                       flag, reserve)


def email(number, name, address):
    return struct.pack(">H34s66s", number, text(name, 34, 32), text(address, 66, 64))


def server(number, kind, name, address, port, login, password, path, share):
    return struct.pack(">HBB34s66sH98s34s98s34s", number, kind, 0, text(name, 34, 32),
                       text(address, 66, 64), port, text(login, 98, 97),
                       text(password, 34, 32), text(path, 98, 96), text(share, 34, 32))


def email_group(number, name, members):
    return struct.pack(">HH34s", number, len(members), text(name, 34, 32)) + \
        struct.pack(">%dH" % len(members), *members)


def fax_group(number, name, members):
    return struct.pack(">H34sH", number, text(name, 34, 32), len(members)) + \
        struct.pack(">%dH" % len(members), *members)


def header1(sections, version=3, checksum=0, flag=0):
    return struct.pack(">HBBBBIi", sections, version, flag, 0, 0, 0, checksum)


def header2(info_type, info_id, count):
    return struct.pack(">BBHH", info_type, info_id, 0, count)


def checksum2(data):
    words = len(data) // 2
    return sum(struct.unpack(">%dH" % words, data[:2 * words])) & 0xFFFFFFFF


def delete_section(info_id, limit):
    numbers = list(range(1, limit + 1))
    return header2(2, info_id, len(numbers)) + struct.pack(">%dH" % len(numbers), *numbers)


def backup_block(count, sections):
    head = struct.pack(">HBBBBII", count, 1, 1, 0, 0, 0, checksum2(sections))
    return head + sections


def empty_backup_body():
    blocks = [
        backup_block(2, delete_section(0, 100) + delete_section(1, 10)),
        backup_block(2, header2(1, 0, 0) + header2(1, 1, 0)),
        backup_block(2, delete_section(3, 200) + delete_section(4, 6)),
        backup_block(2, header2(1, 3, 0) + header2(1, 4, 0)),
        backup_block(1, delete_section(2, 32)),
        backup_block(1, header2(1, 2, 0)),
        backup_block(1, header2(1, 5, 1) + b"\0" * 52),
        backup_block(1, header2(1, 6, 1) + b"\0" * 202),
    ]
    index = struct.pack(">IIII", 1, 48, 8, 0) + struct.pack(">8I", *[len(b) for b in blocks])
    body = index + b"".join(blocks)
    return body + b"\0" * (-len(body) % 8)


def records():
    return {
        "fax_name40.bin": fax(1, "N" * 40, "0123"),
        "fax_name_utf8_cut.bin": fax(2, "a" * 31, "5"),  # the cut keeps the 31 whole characters
        "email_group3.bin": email_group(7, "Team", [1, 2, 3]),
        "fax_group200.bin": fax_group(3, "All", list(range(1, 201))),
        "server_login100.bin": server(4, 1, "Share", "host", 445, "L" * 100, "", "", ""),
        "server_password_abc.bin": server(5, 0, "Ftp", "ftp.example", 21, "u", "abc", "/in", ""),
        "delete_list.bin": struct.pack(">3H", 5, 7, 12),
        "lock.bin": bytes([1, 0, 2, 0]),
        "subject_zero_first.bin": b"\0" + b"x" * 51,
        "backup_empty.bin": empty_backup_body(),
    }


def malformed_images():
    one_fax = fax(1, "One", "1")
    return {
        "image_version2.bin": header1(0, version=2),
        "image_version255.bin": header1(1, version=255) + header2(1, 3, 1) + one_fax,
        "image_header2_cut.bin": header1(1) + header2(1, 3, 1)[:4],
        "image_zero_id9.bin": header1(1) + header2(1, 9, 0),
        "image_records_id9.bin": header1(1) + header2(1, 9, 1) + one_fax,
        "image_fax3_short.bin": header1(1) + header2(1, 3, 3) + (one_fax * 3)[:200],
        "image_body_short.bin": header1(1) + header2(1, 6, 1) + b"body",
        "image_group_over_capacity.bin": header1(1) + header2(1, 1, 1) +
            email_group(1, "Big", list(range(1, 12))),
        "image_group_past_end.bin": header1(1) + header2(1, 4, 1) +
            fax_group(1, "Cut", [1, 2, 3])[:40],
    }


def fixture_book():
    """A book for the emulator's --abook file (a bulk image) and its expected abook listing."""
    emails = [email(1, "Alice", "alice@example.com"), email(2, "Bob", "bob@example.com"),
              email(5, "M\u00fcller", "m@example.com")]
    email_groups = [email_group(1, "Team", [1, 2])]
    servers = [server(1, 1, "Scans", "nas.local", 445, "scan", "pw", "/scans", "docs")]
    faxes = [fax(1, "Office", "0123456"), fax(3, "Home", "999", flag=1)]
    fax_groups = [fax_group(2, "All", [1, 3])]
    kinds = [emails, email_groups, servers, faxes, fax_groups,
             [text("Scan", 52, 50)], [text("Scanned document", 202, 200)]]
    image = header1(len(kinds))
    for info_id, records in enumerate(kinds):
        image += header2(1, info_id, len(records)) + b"".join(records)
    listing = "\n".join([
        "email\t1\tAlice\talice@example.com",
        "email\t2\tBob\tbob@example.com",
        "email\t5\tM\u00fcller\tm@example.com",
        "email-group\t1\tTeam\t1,2",
        "server\t1\tScans\t1\tnas.local\t445\tscan\t/scans\tdocs",
        "fax\t1\tOffice\t0123456\t0\t0",
        "fax\t3\tHome\t999\t1\t0",
        "fax-group\t2\tAll\t1,3",
        "subject\tScan",
        "body\tScanned document",
    ]) + "\n"
    return {"book.bin": image, "book.listing": listing.encode("utf-8")}


def field(data, offset, width):
    raw = data[offset:offset + width].split(b"\0", 1)[0]
    return raw.decode("utf-8")


def members_of(data, offset, count):
    numbers = struct.unpack_from(">%dH" % count, data, offset)
    return ",".join(str(n) for n in sorted(numbers))


def read_records(info_id, count, data, pos):
    """The listing lines of one section and the position after it."""
    lines = []
    for _ in range(count):
        if info_id == 0:
            number, = struct.unpack_from(">H", data, pos)
            lines.append((0, number, "email\t%d\t%s\t%s" % (
                number, field(data, pos + 2, 34), field(data, pos + 36, 66))))
            pos += 102
        elif info_id == 1:
            number, n = struct.unpack_from(">HH", data, pos)
            lines.append((1, number, "email-group\t%d\t%s\t%s" % (
                number, field(data, pos + 4, 34), members_of(data, pos + 38, n))))
            pos += 38 + 2 * n
        elif info_id == 2:
            number, kind = struct.unpack_from(">HB", data, pos)
            port, = struct.unpack_from(">H", data, pos + 104)
            lines.append((2, number, "server\t%d\t%s\t%d\t%s\t%d\t%s\t%s\t%s" % (
                number, field(data, pos + 4, 34), kind, field(data, pos + 38, 66), port,
                field(data, pos + 106, 98), field(data, pos + 238, 98),
                field(data, pos + 336, 34))))
            pos += 370
        elif info_id == 3:
            number, = struct.unpack_from(">H", data, pos)
            flag, reserve = struct.unpack_from(">BB", data, pos + 88)
            lines.append((3, number, "fax\t%d\t%s\t%s\t%d\t%d" % (
                number, field(data, pos + 2, 34), field(data, pos + 36, 52), flag, reserve)))
            pos += 90
        elif info_id == 4:
            number, = struct.unpack_from(">H", data, pos)
            n, = struct.unpack_from(">H", data, pos + 36)
            lines.append((4, number, "fax-group\t%d\t%s\t%s" % (
                number, field(data, pos + 2, 34), members_of(data, pos + 38, n))))
            pos += 38 + 2 * n
        elif info_id in (5, 6):
            width = 52 if info_id == 5 else 202
            value = field(data, pos, width)
            if value:
                lines.append((info_id, 0, ("subject\t" if info_id == 5 else "body\t") + value))
            pos += width
        else:
            raise ValueError("no reader for info id %d" % info_id)
    return lines, pos


def book_listing(data):
    """The abook listing of a bulk image: kinds in listing order, records by number."""
    sections, = struct.unpack_from(">H", data, 0)
    pos = 14
    lines = []
    for _ in range(sections):
        _, info_id, _, count = struct.unpack_from(">BBHH", data, pos)
        section, pos = read_records(info_id, count, data, pos + 6)
        lines += section
    lines.sort(key=lambda line: (line[0], line[1]))
    return "".join(text + "\n" for _, _, text in lines)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--read-book":
        with open(sys.argv[2], "rb") as f:
            sys.stdout.write(book_listing(f.read()))
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    for name, data in {**records(), **malformed_images(), **fixture_book()}.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
