"""dcmtk as the outside reader and writer of lossless JPEG for the codec's tests.

Reads a task list, one task a line, in the working folder given:
  compress NAME W H SPP BITS OPTION...   NAME.raw (little-endian samples) put into DICOM,
                                         compressed by dcmcjpeg with the options; the first
                                         fragment goes to NAME.jpg and dcmdjpeg's decode of
                                         the compressed file to NAME.dcmtk.raw
  decompress NAME W H SPP BITS SYNTAX    NAME.jpg wrapped with the transfer syntax, decoded
                                         by dcmdjpeg into NAME.dcmtk.raw
  interleave NAME W H BITS A B C         three one-component streams A.jpg, B.jpg, C.jpg made
                                         into one three-scan stream NAME.jpg
  plain NAME W H N BITS PREDICTOR        NAME.raw (N interleaved components) coded by the
                                         plain coder below into NAME.jpg
Any failure ends the run with a message and status 1.
"""
import subprocess
import sys
from pathlib import Path

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.filereader import dcmread
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7"


def dataset(w, h, spp, bits, syntax):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SECONDARY_CAPTURE
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = syntax
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = SECONDARY_CAPTURE
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.Rows, ds.Columns = h, w
    ds.SamplesPerPixel = spp
    ds.PhotometricInterpretation = "RGB" if spp == 3 else "MONOCHROME2"
    if spp == 3:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated = 8 if bits <= 8 else 16
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    return ds


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: {done.stdout}{done.stderr}")


def decoded_pixels(path, out):
    ds = dcmread(str(path))
    out.write_bytes(ds.PixelData)


def compress(folder, name, w, h, spp, bits, options):
    ds = dataset(w, h, spp, bits, ExplicitVRLittleEndian)
    ds.PixelData = (folder / f"{name}.raw").read_bytes()
    ds["PixelData"].VR = "OB" if bits <= 8 else "OW"
    plain, packed = folder / f"{name}.plain.dcm", folder / f"{name}.dcm"
    ds.save_as(str(plain), write_like_original=False)
    run(["dcmcjpeg", *options, str(plain), str(packed)])
    frame = next(generate_pixel_data_frame(dcmread(str(packed)).PixelData))
    (folder / f"{name}.jpg").write_bytes(frame)
    unpacked = folder / f"{name}.unpacked.dcm"
    run(["dcmdjpeg", str(packed), str(unpacked)])
    decoded_pixels(unpacked, folder / f"{name}.dcmtk.raw")


def decompress(folder, name, w, h, spp, bits, syntax):
    ds = dataset(w, h, spp, bits, syntax)
    ds.PixelData = encapsulate([(folder / f"{name}.jpg").read_bytes()])
    ds["PixelData"].VR = "OB"
    ds["PixelData"].is_undefined_length = True
    packed, unpacked = folder / f"{name}.dcm", folder / f"{name}.unpacked.dcm"
    ds.save_as(str(packed), write_like_original=False)
    run(["dcmdjpeg", str(packed), str(unpacked)])
    decoded_pixels(unpacked, folder / f"{name}.dcmtk.raw")


def segments(stream):
    """(marker, start, end) of every segment before the entropy-coded data of the first scan."""
    out, i = [], 2
    while True:
        marker = stream[i + 1]
        length = (stream[i + 2] << 8) | stream[i + 3]
        out.append((marker, i, i + 2 + length))
        i += 2 + length
        if marker == 0xDA:
            return out, i


def interleave(folder, name, w, h, bits, parts):
    """One frame of three components, each in a scan of its own with its own table."""
    streams = [(folder / f"{p}.jpg").read_bytes() for p in parts]
    head = bytearray(b"\xff\xd8")
    body = bytearray()
    for k, s in enumerate(streams):
        segs, data_start = segments(s)
        end = s.rindex(b"\xff\xd9")
        for marker, a, b in segs:
            seg = bytearray(s[a:b])
            if marker == 0xC4:
                seg[4] = k  # DC table k
                body += seg
            elif marker == 0xDD and k == 0:
                head += seg
            elif marker == 0xC3 and k == 0:
                sof = bytearray(seg[:10])
                sof[2:4] = (8 + 9).to_bytes(2, "big")
                sof[9] = 3
                for c in range(3):
                    sof += bytes([c + 1, 0x11, 0])
                head += sof
            elif marker == 0xDA:
                seg[5] = k + 1
                seg[6] = k << 4
                body += seg
        body += s[data_start:end]
    (folder / f"{name}.jpg").write_bytes(bytes(head + body + b"\xff\xd9"))


# BITS of a lossless table unlike the codec's default, for categories 0 to 16 in order.
FOUR_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0]


def canonical_codes(bits):
    codes, code = [], 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes.append((code, length))
            code += 1
        code <<= 1
    return codes


def predict(s, ra, rb, rc):
    return [0, ra, rb, rc, ra + rb - rc, ra + ((rb - rc) >> 1), rb + ((ra - rc) >> 1),
            (ra + rb) >> 1][s]


def plain(folder, name, w, h, n_components, bits, s):
    """An interleaved lossless stream of any component count, coded sample by sample."""
    raw = (folder / f"{name}.raw").read_bytes()
    step = 2 if bits > 8 else 1
    px = [int.from_bytes(raw[i:i + step], "little") for i in range(0, len(raw), step)]
    codes = canonical_codes(FOUR_BITS)
    out, acc, n = bytearray(), 0, 0

    def put(v, length):
        nonlocal acc, n
        acc, n = (acc << length) | v, n + length
        while n >= 8:
            n -= 8
            b = (acc >> n) & 0xFF
            out.append(b)
            if b == 0xFF:
                out.append(0)

    for y in range(h):
        for x in range(w):
            for c in range(n_components):
                at = lambda yy, xx: px[(yy * w + xx) * n_components + c]
                if y == 0 and x == 0:
                    p = 1 << (bits - 1)
                elif y == 0:
                    p = at(0, x - 1)
                elif x == 0:
                    p = at(y - 1, 0)
                else:
                    p = predict(s, at(y, x - 1), at(y - 1, x), at(y - 1, x - 1))
                d = (at(y, x) - p) & 0xFFFF
                d = d - 0x10000 if d >= 0x8000 else d
                cat = 16 if d == -32768 else abs(d).bit_length()
                code, length = codes[cat]
                put(code, length)
                if 0 < cat < 16:
                    put((d if d >= 0 else d - 1) & ((1 << cat) - 1), cat)
    if n:
        put((1 << (8 - n)) - 1, 8 - n)
    dht = bytes([0xFF, 0xC4, 0, 2 + 17 + 17, 0]) + bytes(FOUR_BITS) + bytes(range(17))
    n = n_components
    sof = bytes([0xFF, 0xC3, 0, 8 + 3 * n, bits, h >> 8, h & 0xFF, w >> 8, w & 0xFF, n])
    sof += b"".join(bytes([c + 1, 0x11, 0]) for c in range(n))
    sos = bytes([0xFF, 0xDA, 0, 6 + 2 * n, n]) + b"".join(bytes([c + 1, 0]) for c in range(n))
    sos += bytes([s, 0, 0])
    (folder / f"{name}.jpg").write_bytes(b"\xff\xd8" + dht + sof + sos + bytes(out) + b"\xff\xd9")


def main():
    folder = Path(sys.argv[1])
    for line in (folder / "tasks.txt").read_text().splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "compress":
            compress(folder, f[1], int(f[2]), int(f[3]), int(f[4]), int(f[5]), f[6:])
        elif f[0] == "decompress":
            decompress(folder, f[1], int(f[2]), int(f[3]), int(f[4]), int(f[5]), f[6])
        elif f[0] == "plain":
            plain(folder, f[1], int(f[2]), int(f[3]), int(f[4]), int(f[5]), int(f[6]))
        elif f[0] == "interleave":
            interleave(folder, f[1], int(f[2]), int(f[3]), int(f[4]), f[5:8])
        else:
            sys.exit(f"unknown task {f[0]}")


if __name__ == "__main__":
    main()
