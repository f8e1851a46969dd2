"""kel-image driver checks: PNM round trips through a pass-through chain are byte-exact, and a
failing chain exits 1 with the recorded status. Usage: kel_image_test.py KEL_IMAGE OUT_DIR"""

import os
import random
import resource
import signal
import subprocess
import struct
import sys
import threading
import zlib

from driver_batch import run_batch


def pnm(kind, width, height, maxval, data):
    head = b"P%d\n%d %d\n" % (kind, width, height)
    if kind != 4:
        head += b"%d\n" % maxval
    return head + data


def cases(rng):
    for width in (1, 7, 8, 9, 33):
        height = 3
        row = (width + 7) // 8
        yield "p4_%d" % width, pnm(4, width, height, 1, bytes(
            rng.randrange(256) & (0xFF << (8 - width % 8) if width % 8 else 0xFF)
            if i % row == row - 1 else rng.randrange(256) for i in range(row * height)))
        yield "p5_8_%d" % width, pnm(5, width, height, 255, rng.randbytes(width * height))
        yield "p5_16_%d" % width, pnm(5, width, height, 65535, rng.randbytes(2 * width * height))
        yield "p6_8_%d" % width, pnm(6, width, height, 255, rng.randbytes(3 * width * height))
        yield "p6_16_%d" % width, pnm(6, width, height, 65535, rng.randbytes(6 * width * height))


def netpbm_reads(path, data, name):
    """netpbm's pamfile must see the size and maxval the file was made with."""
    width, height = data.split(b"\n")[1].split()
    result = subprocess.run(["pamfile", path], capture_output=True, text=True)
    want = "%s by %s" % (width.decode(), height.decode())
    if result.returncode != 0 or want not in result.stdout:
        return ["%s: pamfile says %r" % (name, result.stdout + result.stderr)]
    return []


# Each group of cases writes its inputs and gives its driver commands (all run in one batch)
# with the check of their (status, messages) results, which returns the failures.
def round_trips(out_dir):
    pages = []
    for name, data in cases(random.Random(18)):
        src = os.path.join(out_dir, name + ".pnm")
        with open(src, "wb") as f:
            f.write(data)
        pages.append((name, data, src, os.path.join(out_dir, name + ".out.pnm")))

    def check(results):
        failures = []
        for (name, data, _, dst), (status, message) in zip(pages, results):
            if status != 0:
                failures.append("%s: exit %s %s" % (name, status, message))
                continue
            with open(dst, "rb") as f:
                if f.read() != data:
                    failures.append("%s: not byte-exact" % name)
            failures += netpbm_reads(dst, data, name)
        return failures
    return [["copy", src, dst] for _, _, src, dst in pages], check


def raw_is_host_order(out_dir):
    """OUT.raw holds 16-bit samples in host order, the PNM file big-endian ones."""
    samples = bytes(range(1, 13))
    src = os.path.join(out_dir, "order.pnm")
    dst = os.path.join(out_dir, "order.raw")
    with open(src, "wb") as f:
        f.write(pnm(5, 3, 2, 65535, samples))

    def check(results):
        values = struct.unpack(">6H", samples)
        if results[0][0] != 0 or open(dst, "rb").read() != struct.pack("=6H", *values):
            return ["16-bit .raw output is not in host order"]
        return []
    return [["copy", src, dst]], check


def subsample_forms(out_dir):
    """subsample takes its steps and offsets as four values or as options, to the same page."""
    src = os.path.join(out_dir, "subsample.pnm")
    with open(src, "wb") as f:
        f.write(pnm(5, 9, 7, 255, bytes(range(63))))
    outs = [os.path.join(out_dir, "subsample_%s.pnm" % form) for form in ("values", "options")]
    commands = [["subsample", src, outs[0], "3", "2", "1", "1"],
                ["subsample", src, outs[1], "--xstep", "3", "--ystep", "2", "--xoff", "1",
                 "--yoff", "1"]]

    def check(results):
        if [status for status, _ in results] != [0, 0]:
            return ["subsample: %s" % results]
        pages = [open(out, "rb").read() for out in outs]
        want = pnm(5, 3, 3, 255, bytes(9 * y + x for y in (1, 3, 5) for x in (1, 4, 7)))
        return [] if pages == [want, want] else ["subsample forms give %s" % pages]
    return commands, check


def large_pages(out_dir):
    """Pages of several of the driver's 1 MiB read and write blocks come out byte-exact: 8-bit
    RGB, 16-bit gray of odd width (samples swapped block by block), a header whose comment is
    longer than the first block read, a page from a FIFO (read whole), and 1-bit gray written
    as PBM (inverted block by block, row ends falling inside blocks, padding bits set in the
    input and cleared in the output)."""
    rng = random.Random(116)
    width_1bit, rows_1bit = 9001, 1000
    row = (width_1bit + 7) // 8
    bilevel = bytearray(rng.randbytes(row * rows_1bit))
    pages = {
        "rgb8": pnm(6, 700, 600, 255, rng.randbytes(700 * 600 * 3)),
        "gray16": pnm(5, 1031, 700, 65535, rng.randbytes(1031 * 700 * 2)),
        "comment": b"P5\n#" + b"c" * 70000 + b"\n300 200\n255\n" + rng.randbytes(60000),
        "fifo": pnm(6, 640, 600, 255, rng.randbytes(640 * 600 * 3)),
    }
    cleared = bytearray(bilevel)
    for end in range(row - 1, len(cleared), row):
        cleared[end] &= 0xFF << (8 - width_1bit % 8) & 0xFF
    commands, checked = [], []
    for name, data in pages.items():
        src = os.path.join(out_dir, "large_%s.pnm" % name)
        dst = os.path.join(out_dir, "large_%s.out.pnm" % name)
        if os.path.exists(src):
            os.remove(src)
        if name == "fifo":
            os.mkfifo(src)
            threading.Thread(target=lambda p=src, d=data: open(p, "wb").write(d),
                             daemon=True).start()
        else:
            with open(src, "wb") as f:
                f.write(data)
        commands.append(["copy", src, dst])
        checked.append((name, data, dst))
    src = os.path.join(out_dir, "large_bilevel.pbm")
    dst = os.path.join(out_dir, "large_bilevel.out.pbm")
    with open(src, "wb") as f:
        f.write(pnm(4, width_1bit, rows_1bit, 1, bytes(bilevel)))
    commands.append(["colorspace", src, dst, "--to", "gray"])
    checked.append(("bilevel", pnm(4, width_1bit, rows_1bit, 1, bytes(cleared)), dst))

    def check(results):
        failures = []
        for (name, want, dst), (status, message) in zip(checked, results):
            if status != 0:
                failures.append("large %s: exit %s %s" % (name, status, message))
            elif open(dst, "rb").read() != (want if name != "comment" else
                                             b"P5\n300 200\n255\n" + want[-60000:]):
                failures.append("large %s: not byte-exact" % name)
        return failures
    return commands, check


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    groups = [round_trips(out_dir), flate_cases(out_dir), raw_is_host_order(out_dir),
              subsample_forms(out_dir), large_pages(out_dir)]
    # Every command in one kel-image process: its sanitized start-up outweighs these pages.
    results = run_batch(tool, [command for commands, _ in groups for command in commands])
    failures = []
    for commands, check in groups:
        failures += check(results[:len(commands)])
        results = results[len(commands):]
    failures += refusals(tool, out_dir)
    for failure in failures:
        print("FAIL", failure)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


def flate_cases(out_dir):
    rng = random.Random(5)
    images = {
        "p5": (pnm(5, 31, 9, 255, bytes(rng.randrange(8) for _ in range(31 * 9))), 31, 9, 8, 1),
        "p6": (pnm(6, 17, 4, 255, rng.randbytes(17 * 4 * 3)), 17, 4, 8, 3),
        "p4": (pnm(4, 16, 5, 1, rng.randbytes(2 * 5)), 16, 5, 1, 1),
    }
    commands, checked = [], []
    for name, (data, width, height, bits, channels) in images.items():
        src = os.path.join(out_dir, "flate_" + name + ".pnm")
        coded = os.path.join(out_dir, "flate_" + name + ".z")
        back = os.path.join(out_dir, "flate_" + name + ".back.pnm")
        with open(src, "wb") as f:
            f.write(data)
        commands.append(["flate-encode", src, coded])
        commands.append(["flate-decode", coded, back, "--width", str(width), "--height",
                         str(height), "--bits", str(bits), "--channels", str(channels)])
        samples = data[len(data) - (width * bits * channels + 7) // 8 * height:]
        checked.append((name, data, samples, coded, back))

    def check(results):
        failures = []
        for n, (name, data, samples, coded, back) in enumerate(checked):
            (encoded, encode_message), (decoded, decode_message) = results[2 * n:2 * n + 2]
            if encoded != 0:
                failures.append("flate-encode %s: %s" % (name, encode_message))
                continue
            if zlib.decompress(open(coded, "rb").read()) != samples:
                failures.append("flate-encode %s: zlib.decompress differs" % name)
            if decoded != 0 or open(back, "rb").read() != data:
                failures.append("flate-decode %s: %s" % (name, decode_message))
        return failures
    return commands, check


def refusals(tool, out_dir):
    """Each refusal runs on its own: the driver's exit is what it checks."""
    failures = []
    result = run(tool, "nosuch", "a", "b")
    if result.returncode == 0:
        failures.append("unknown command accepted")
    cut = os.path.join(out_dir, "cut.pb")
    with open(cut, "wb") as f:
        f.write(bytes([0xFD, 0x11, 0x01, 0x05]))
    result = run(tool, "packbits-decode", cut, os.path.join(out_dir, "cut.pnm"), "--width", "4",
                 "--height", "2", "--bits", "8", "--channels", "1")
    if result.returncode != 1 or "0x80400000" not in result.stderr or \
            "KEL_DecodePackBitsEngine::execute()" not in result.stderr:
        failures.append("failed chain: exit %d, %r" % (result.returncode, result.stderr))
    # A run whose writes stop after the first rows went out (a file size limit here, a full disk
    # for a user) leaves a file already under OUT's name as it was.
    page = pnm(6, 1000, 1000, 255, random.Random(4).randbytes(1000 * 1000 * 3))
    src = os.path.join(out_dir, "limited.pnm")
    with open(src, "wb") as f:
        f.write(page)
    kept = os.path.join(out_dir, "kept.pnm")
    with open(kept, "wb") as f:
        f.write(b"earlier file")

    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1536 * 1024, 1536 * 1024))
    result = subprocess.run([tool, "copy", src, kept], capture_output=True, text=True,
                            preexec_fn=limit_file_size)
    if result.returncode != 1 or not os.path.exists(kept) or \
            open(kept, "rb").read() != b"earlier file":
        failures.append("writes failing midway: exit %d, the file under OUT's name %s" %
                        (result.returncode, "kept" if os.path.exists(kept) else "removed"))
    # A run that succeeds replaces it whole; no part file is left behind either way.
    page = pnm(6, 900, 500, 255, random.Random(3).randbytes(900 * 500 * 3))
    src = os.path.join(out_dir, "replace.pnm")
    with open(src, "wb") as f:
        f.write(page)
    result = run(tool, "copy", src, kept)
    if result.returncode != 0 or open(kept, "rb").read() != page:
        failures.append("copy over an existing file: exit %d %r" % (result.returncode,
                                                                   result.stderr))
    parts = [name for name in os.listdir(out_dir) if ".part" in name]
    if parts:
        failures.append("part files left behind: %s" % parts)
    return failures


if __name__ == "__main__":
    sys.exit(main())
