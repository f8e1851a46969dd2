#!/usr/bin/env python3
"""Test-only reader of KVD files: checks the layout and prints a JSON summary.

kvd_read.py FILE [--dump DIR] [--key HEX]

It walks the file header, the page objects with their descriptors, the document tree (a
compressed tree is extracted through lzh_wrap.py and lha) and the trailer, and checks every
offset and length it meets. With --dump, each object's data is written to DIR/object-N.bin
(and, for compressed objects, its extracted form to DIR/object-N.raw). Exit status 1 and a
message on standard error for a file it does not accept.

A signed file carries tree and trailer twice; the second trailer names where the first ended
(0x90) and both trees must agree. An enciphered file (trailer element 0x88) is read with its
AES data key (--key): the tree and the 0x67 objects are deciphered with the start vectors of
their bulk references and checked against their digests; without the key only its layout is.
"""
import hashlib
import importlib.util
import json
import os
import struct
import subprocess
import sys
import tempfile


class KvdError(Exception):
    pass


def need(condition, message):
    if not condition:
        raise KvdError(message)


def load_wrapper():
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location("lzh_wrap", os.path.join(here, "lzh_wrap.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def compressor_checksum(stream):
    acc = 0
    for i in range(0, len(stream) - len(stream) % 4, 4):
        acc ^= struct.unpack_from("<i", stream, i)[0] & 0xFFFFFFFFFFFFFFFF
    return acc - (1 << 64) if acc >> 63 else acc


def extract(stream, size):
    """The -lh4- stream decoded by lha; the size and CRC must agree with what it decodes."""
    wrapper = load_wrapper()
    with tempfile.TemporaryDirectory() as folder:
        archive = os.path.join(folder, "t.lzh")
        with open(archive, "wb") as f:
            f.write(wrapper.wrap(stream, bytes(size)))
        first = subprocess.run(["lha", "pq", archive], capture_output=True).stdout
        need(len(first) == size, "stream decodes to %d bytes, %d announced" % (len(first), size))
        with open(archive, "wb") as f:
            f.write(wrapper.wrap(stream, first))
        test = subprocess.run(["lha", "t", archive], capture_output=True)
        need(test.returncode == 0, "lha does not accept the stream: %r" % test.stdout[-200:])
        return first


class Reader:
    """TLV elements of one byte range."""

    def __init__(self, data, start=0, end=None, where="file"):
        self.data = data
        self.pos = start
        self.end = len(data) if end is None else end
        self.where = where
        need(0 <= start <= self.end <= len(data), "%s: range outside the data" % where)

    def done(self):
        return self.pos >= self.end

    def byte(self):
        need(self.pos < self.end, "%s: ends inside an element at %d" % (self.where, self.pos))
        b = self.data[self.pos]
        self.pos += 1
        return b

    def tag(self):
        """(class bits, number) for local tags; (0, byte) for one-byte tags 0x60 to 0x7F."""
        b = self.byte()
        if b & 0x1F != 0x1F:
            return b & 0xE0, b & 0x1F, b
        t = self.byte()
        if t & 0x80:
            t = ((t & 0x7F) << 7) | self.byte()
            need(t >= 128, "%s: long tag form for a short tag" % self.where)
        return b & 0xE0, t, None

    def length(self):
        b = self.byte()
        if b < 0x80:
            return b
        count = b - 0x80
        need(1 <= count <= 4, "%s: length form 0x%02x" % (self.where, b))
        n = 0
        for _ in range(count):
            n = (n << 8) | self.byte()
        return n

    def element(self):
        at = self.pos
        cls, number, raw = self.tag()
        n = self.length()
        need(self.pos + n <= self.end,
             "%s: element at %d announces %d bytes, %d left" % (self.where, at, n,
                                                               self.end - self.pos))
        value = (self.pos, self.pos + n)
        self.pos += n
        return {"at": at, "class": cls, "tag": number, "raw": raw, "value": value}


def integer(data, value, where):
    start, end = value
    need(1 <= end - start <= 4, "%s: integer of %d bytes" % (where, end - start))
    return int.from_bytes(data[start:end], "big", signed=True)


def counted_ints(data, value, count, where):
    """Integer contents (count byte, then the bytes) filling the value exactly."""
    pos, end = value
    out = []
    for _ in range(count):
        need(pos < end, "%s: integer missing" % where)
        k = data[pos]
        need(1 <= k <= 4 and pos + 1 + k <= end, "%s: integer count %d" % (where, k))
        out.append(int.from_bytes(data[pos + 1:pos + 1 + k], "big", signed=True))
        pos += 1 + k
    need(pos == end, "%s: %d bytes after the integers" % (where, end - pos))
    return out


def read_header(data):
    need(len(data) >= 18 and data[0] == 0x60, "no file header")
    r = Reader(data, 0, None, "header")
    head = r.element()
    inner = Reader(data, head["value"][0], head["value"][1], "header body")
    fields = {}
    while not inner.done():
        e = inner.element()
        fields[e["raw"] if e["raw"] is not None else 0x80 | e["tag"]] = integer(
            data, e["value"], "header")
    need(sorted(fields) == [0x80, 0x82, 0x83], "header elements %r" % sorted(fields))
    need(fields[0x80] == 49171 and fields[0x83] == 0x010D0A01, "header constants")
    # 0x61 0x01 closes the header; no value follows it.
    need(r.byte() == 0x61 and r.length() == 1, "no 0x61 close")
    return {"version": fields[0x82], "version_offset": 4, "length": r.pos}, r.pos


def read_object(data, element, number):
    where = "object %d" % number
    if element["raw"] == 0x67:
        return {"number": number, "offset": element["at"], "enciphered": True,
                "length": element["value"][1] - element["value"][0],
                "inner": element["value"]}
    body = Reader(data, element["value"][0], element["value"][1], where)
    first = body.element()
    need(first["class"] == 0x80 and first["tag"] == 1, where + ": no 0x81 element")
    value = integer(data, first["value"], where)
    inner = body.element()
    need(inner["class"] == 0x80 and inner["tag"] == 2, where + ": no 0x82 element")
    need(body.done(), where + ": bytes after the 0x82 element")
    return {"number": number, "offset": element["at"], "value81": value,
            "length": element["value"][1] - element["value"][0],
            "inner": inner["value"]}


def read_descriptor(data, obj):
    where = "object %d descriptor" % obj["number"]
    r = Reader(data, obj["inner"][0], obj["inner"][1], where)
    fields = {}
    while True:
        e = r.element()
        need(e["class"] == 0x80, where + ": element of class 0x%02x" % e["class"])
        if e["tag"] == 6:
            need(r.done(), where + ": bytes after the data")
            obj["data"] = e["value"]
            break
        need(e["tag"] not in fields, where + ": tag %d twice" % e["tag"])
        fields[e["tag"]] = integer(data, e["value"], where)
    obj["descriptor"] = {str(k): v for k, v in fields.items()}
    obj["tags"] = list(fields)
    length = obj["data"][1] - obj["data"][0]
    if fields.get(0) == 2:
        need(length == (fields[9] if fields.get(9) else fields.get(1)), where + ": thumbnail size")
    else:
        need(fields.get(9) == length, where + ": tag 9 differs from the data length")


RAW_TRAILER = {0x88: "label", 0x89: "security_data", 0x8B: "tree_hash", 0x8C: "mac",
               0x8F: "signature"}


def read_trailer(data, element):
    where = "trailer"
    start, end = element["value"]
    r = Reader(data, start, end, where)
    out = {"offset": element["at"], "body_length": end - start, "elements": []}
    offsets = None
    count = None
    while not r.done():
        e = r.element()
        tag = 0x80 | e["tag"]
        v0, v1 = e["value"]
        out["elements"].append("%02x" % tag)
        if tag == 0x81:
            need(count is not None and v1 - v0 == 4 * count, "offset table length")
            offsets = [struct.unpack_from("<I", data, v0 + 4 * i)[0] for i in range(count)]
        elif tag == 0x86:
            need(v1 - v0 == 4 and r.done(), "0x86 is not the last element")
            out["last4"] = struct.unpack_from("<I", data, v0)[0]
        elif tag in RAW_TRAILER:
            out[RAW_TRAILER[tag]] = [v0, v1]
        else:
            value = integer(data, e["value"], where)
            out[{0x80: "count", 0x82: "zero", 0x83: "tree_size", 0x84: "stored_tree_size",
                 0x85: "checksum", 0x8A: "enciphered_tree_size", 0x8E: "signed",
                 0x90: "first_trailer_end"}.get(tag, "%02x" % tag)] = value
            if tag == 0x80:
                count = value
    need(out.get("last4") == end - start, "last four bytes %r, trailer body %d" %
         (out.get("last4"), end - start))
    need(count is not None and (offsets is not None) == (count > 0), "offset table presence")
    out["offsets"] = offsets or []
    out["raw_start"] = data[element["at"]:element["at"] + 8].hex()
    return out


def read_tree(data, where="tree"):
    """The storages of the tree with their attributes, tables and bulk references."""
    r = Reader(data, 0, None, where)
    storages = []
    while not r.done():
        e = r.element()
        need(e["raw"] == 0x62, "%s: top-level element 0x%02x at %d" % (where, e["raw"] or 0,
                                                                      e["at"]))
        s = Reader(data, e["value"][0], e["value"][1], "storage at %d" % e["at"])
        kind = s.element()
        need(kind["class"] == 0x80 and kind["tag"] == 0, "storage without kind")
        ident = s.element()
        need(ident["raw"] == 0x62, "storage without id")
        storage = {"kind": integer(data, kind["value"], where),
                   "id": integer(data, ident["value"], where) & 0xFFFF,
                   "attributes": {}, "hex": {}, "table": [], "refs": {}, "order": [],
                   "at": e["at"], "length": e["value"][1] - e["at"]}
        while not s.done():
            read_storage_element(data, s.element(), storage)
        decode_attributes(storage, "storage at %d" % e["at"])
        storages.append(storage)
    return storages


def read_storage_element(data, e, storage):
    v0, v1 = e["value"]
    where = "storage %x element %d" % (storage["id"], e["tag"])
    if e["class"] == 0x80 and e["tag"] == 51 and e["raw"] is None:
        table = Reader(data, v0, v1, "attribute table")
        while not table.done():
            ident, kind, minus = (table_int(table) for _ in range(3))
            need(minus == -1, "attribute table entry without 0x01 0xFF")
            m = table_int(table)
            n = table.length()
            need(n == m and table.pos + n <= table.end, "table name length")
            name = data[table.pos:table.pos + n]
            need(name.endswith(b"\0"), "table name without its zero byte")
            table.pos += n
            storage["table"].append([ident, kind, name[:-1].decode("latin-1")])
        return
    if e["class"] == 0xC0:
        ref = Reader(data, v0, v1, where)
        values = {}
        while not ref.done():
            part = ref.element()
            if part["tag"] in (4, 6):
                values[part["tag"]] = data[part["value"][0]:part["value"][1]].hex()
            else:
                values[part["tag"]] = integer(data, part["value"], where)
        storage["refs"][str(e["tag"])] = values
        storage["order"].append("ref%d" % e["tag"])
        return
    need(e["class"] == 0x80, where + ": class 0x%02x" % e["class"])
    key = str(e["tag"])
    need(key not in storage["hex"], where + ": twice")
    storage["hex"][key] = data[v0:v1].hex()
    storage["order"].append(e["tag"])


# Attributes without a table entry, by number: 0 integer, 1 pair, 2 text.
UNLISTED = {3: 0, 5: 1, 14: 0, 52: 1, 55: 0, 56: 0, 57: 0, 61: 0, 62: 0, 66: 2, 67: 0, 68: 0}
# Listed as texts but binary: the signature object's image information and page descriptor.
BINARY = {0x8043: (2003, 2004)}


def decode_attributes(storage, where):
    kinds = dict(UNLISTED)
    wide = set()
    for ident, kind, name in storage["table"]:
        kinds[ident] = {2: 0, 107: 1, 4: 2}.get(kind)
        if name.endswith("(w"):
            wide.add(ident)
    for key, text in storage["hex"].items():
        raw = bytes.fromhex(text)
        kind = kinds.get(int(key))
        if int(key) in BINARY.get(storage["id"], ()):
            continue
        span = (0, len(raw))
        if kind == 0:
            storage["attributes"][key] = counted_ints(raw, span, 1, where)[0]
        elif kind == 1:
            storage["attributes"][key] = counted_ints(raw, span, 2, where)
        elif kind == 2 and int(key) in wide:
            need(len(raw) % 2 == 0 and raw.endswith(b"\0\0"), where + ": wide text " + key)
            storage["attributes"][key] = raw[:-2].decode("utf-16-le")
        elif kind == 2:
            need(raw.endswith(b"\0"), where + ": text without its zero byte " + key)
            storage["attributes"][key] = raw[:-1].decode("latin-1")


def table_int(r):
    k = r.byte()
    need(1 <= k <= 4 and r.pos + k <= r.end, "table integer count %d" % k)
    v = int.from_bytes(r.data[r.pos:r.pos + k], "big", signed=True)
    r.pos += k
    return v


def decipher(key, vector, enciphered, size):
    """AES-CBC with the start block vector; the first size bytes."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    need(len(enciphered) % 16 == 0 and len(enciphered) >= size, "enciphered length")
    d = Cipher(algorithms.AES(key), modes.CBC(vector)).decryptor()
    return (d.update(enciphered) + d.finalize())[:size]


def read_sections(data, pos):
    """Objects, then one or two (tree, trailer) pairs ending the file."""
    top = Reader(data, pos, None, "file")
    objects, pairs, tree_element = [], [], None
    while not top.done():
        e = top.element()
        if e["raw"] in (0x64, 0x67):
            need(not pairs and tree_element is None, "object after the tree")
            objects.append(read_object(data, e, len(objects)))
        elif e["raw"] in (0x62, 0x63):
            need(tree_element is None and len(pairs) < 2, "tree without its trailer")
            tree_element = e
        elif e["raw"] == 0x65:
            need(tree_element is not None, "trailer without a tree")
            pairs.append((tree_element, e))
            tree_element = None
        else:
            raise KvdError("unknown top-level element 0x%02x at %d" % (e["raw"] or 0, e["at"]))
    need(pairs and tree_element is None, "tree or trailer missing")
    return objects, pairs


def read_file(data, dump=None, key=None):
    summary = {"size": len(data)}
    summary["header"], pos = read_header(data)
    objects, pairs = read_sections(data, pos)
    tree_element, trailer_element = pairs[-1]
    trailer = read_trailer(data, trailer_element)
    need(struct.unpack_from("<I", data, len(data) - 4)[0] == trailer["body_length"], "file end")
    if len(pairs) == 2:
        first = read_trailer(data, pairs[0][1])
        need(trailer.get("signed") == 1 and "signature" in trailer, "second trailer unsigned")
        need(trailer.get("first_trailer_end") == pairs[0][1]["value"][1], "first trailer end")
        need(data[slice(*pairs[0][0]["value"])] == data[slice(*tree_element["value"])],
             "the two trees differ")
        summary["first_trailer"] = first
    need(trailer["offsets"] == [o["offset"] for o in objects],
         "trailer offsets %r, objects at %r" % (trailer["offsets"], [o["offset"] for o in objects]))
    t0, t1 = tree_element["value"]
    stored = data[t0:t1]
    secured = "label" in trailer
    if secured:
        need(len(stored) == trailer["enciphered_tree_size"], "enciphered tree size")
        summary["enciphered"] = True
        if key is None:
            summary["trailer"] = trailer
            summary["objects"] = objects
            return summary
        stored = decipher(key, bytes(16), stored, trailer["stored_tree_size"])
        hash_bytes = trailer["tree_hash"][1] - trailer["tree_hash"][0]
        need(hashlib.sha1(stored).digest()[:hash_bytes] == data[slice(*trailer["tree_hash"])],
             "tree digest")
    need(len(stored) == trailer["stored_tree_size"], "stored tree size")
    if tree_element["raw"] == 0x63:
        need(compressor_checksum(stored) == trailer["checksum"], "tree checksum")
        tree = extract(stored, trailer["tree_size"])
    else:
        tree = stored
    need(len(tree) == trailer["tree_size"], "tree size")
    storages = read_tree(tree)
    summary["tree"] = {"compressed": tree_element["raw"] == 0x63, "offset": tree_element["at"],
                       "storages": storages}
    summary["trailer"] = trailer
    classify(data, objects, storages, dump, key)
    for o in objects:
        o.pop("inner", None)
    summary["objects"] = objects
    return summary


def open_object(data, obj, ref, key, where):
    """A 0x67 object's plain bytes, checked against its digest; others as they stand."""
    if not obj.get("enciphered"):
        return data
    need(4 in ref and 6 in ref and 5 in ref, where + ": enciphered without its key material")
    plain_size = ref[3] if 3 in ref else ref[2]
    need(ref[5] == obj["inner"][1] - obj["inner"][0], where + ": enciphered size")
    plain = decipher(key, bytes.fromhex(ref[4]) + bytes(8), data[slice(*obj["inner"])],
                     plain_size)
    digest = bytes.fromhex(ref[6])
    need(hashlib.sha1(plain).digest()[:len(digest)] == digest, where + ": digest")
    obj["inner"] = (0, len(plain))
    return plain


def classify(file_data, objects, storages, dump, key=None):
    """Object roles from the bulk references of the body contents; data checked and dumped."""
    roles = {"7": "image", "58": "thumbnail", "63": "ocr_text", "64": "ocr_rects"}
    seen = set()
    for s in storages:
        for tag, ref in s["refs"].items():
            need(tag in roles, "bulk reference %s" % tag)
            n = ref.get(1)
            need(n is not None and 0 <= n < len(objects) and n not in seen, "reference to %r" % n)
            seen.add(n)
            obj = objects[n]
            obj["role"] = roles[tag]
            data = open_object(file_data, obj, ref, key, "object %d" % n)
            if tag in ("7", "58"):
                need(ref.get(2) == obj["inner"][1] - obj["inner"][0], "bulk size of %d" % n)
                read_descriptor(data, obj)
                raw = obj["descriptor"].get("1") if tag == "58" else None
                compressed = tag == "58" and obj["descriptor"].get("9", 0) != 0
            else:
                obj["data"] = obj["inner"]
                need(ref.get(3) == obj["data"][1] - obj["data"][0], "compressed size of %d" % n)
                need(obj.get("enciphered") or
                     compressor_checksum(data[obj["data"][0]:obj["data"][1]]) == obj["value81"],
                     "checksum of object %d" % n)
                raw = ref.get(2)
                compressed = True
            body = data[obj["data"][0]:obj["data"][1]]
            obj["data_offset"], obj["data_length"] = obj.pop("data")
            obj["data_length"] -= obj["data_offset"]
            if dump:
                with open(os.path.join(dump, "object-%d.bin" % n), "wb") as f:
                    f.write(body)
            if compressed:
                plain = extract(body, raw)
                obj["raw_length"] = len(plain)
                if dump:
                    with open(os.path.join(dump, "object-%d.raw" % n), "wb") as f:
                        f.write(plain)
    need(len(seen) == len(objects), "objects without a reference")


def main(argv):
    options = dict(zip(argv[2::2], argv[3::2]))
    if len(argv) < 2 or len(argv) % 2 != 0 or not set(options) <= {"--dump", "--key"}:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        key = bytes.fromhex(options["--key"]) if "--key" in options else None
        summary = read_file(data, options.get("--dump"), key)
    except (KvdError, struct.error, IndexError, UnicodeDecodeError, ValueError) as e:
        sys.stderr.write("kvd_read: %s\n" % e)
        return 1
    json.dump(summary, sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
