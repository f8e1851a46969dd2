#!/usr/bin/env python3
"""kvd-compress against lha: every stream, wrapped as an LZH archive, extracts to its input,
and the printed checksum equals one computed here over the output bytes.

kvd_lha_test.py KVD_COMPRESS LZH_WRAP OUT_DIR
"""
import importlib.util
import os
import random
import re
import struct
import subprocess
import sys


def load_wrapper(path):
    spec = importlib.util.spec_from_file_location("lzh_wrap", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def checksum(stream):
    acc = 0
    for i in range(0, len(stream) - len(stream) % 4, 4):
        acc ^= struct.unpack_from("<i", stream, i)[0] & 0xFFFFFFFFFFFFFFFF
    return acc


def inputs():
    rng = random.Random(61)
    words = [b"scan", b"page", b"tree", b"thumbnail", b"the", b"of", b"colour", b"KVD", b"\n"]
    text = b" ".join(rng.choice(words) for _ in range(300000))[: 1 << 20]
    rows = bytearray()
    for y in range(120):
        for x in range(1200):
            rows += bytes(((x + y) & 0xFF, (x * 3) & 0xFF, (y * 7 + x // 50) & 0xFF))
    cases = {
        "empty": b"",
        "one": b"A",
        "n4095": bytes(rng.randrange(256) for _ in range(4095)),
        "n4096": text[:4096],
        "n4097": text[:4097],
        "n8192": bytes(rng.randrange(4) for _ in range(8192)),
        "text": text[:200000],
        "runs": b"".join(bytes([rng.randrange(256)]) * rng.randrange(1, 700) for _ in range(400)),
        "random": rng.randbytes(300000),
        "rows24": bytes(rows),
        "mib": text,
        "one_byte_mib": b"\x5a" * (1 << 20),
    }
    return cases


def compress(tool, data, env):
    run = subprocess.run([tool], input=data, capture_output=True, env=env, check=True)
    m = re.fullmatch(rb"count=(\d+) checksum=0x([0-9a-f]{16})\n", run.stderr)
    assert m, run.stderr
    return run.stdout, int(m.group(1)), int(m.group(2), 16)


def check_one(tool, wrapper, out_dir, name, data, env):
    stream, count, sum_printed = compress(tool, data, env)
    assert count == len(stream), (name, count, len(stream))
    assert sum_printed == checksum(stream), (name, hex(sum_printed), hex(checksum(stream)))
    archive = os.path.join(out_dir, name + ".lzh")
    with open(archive, "wb") as f:
        f.write(wrapper.wrap(stream, data))
    extracted = subprocess.run(["lha", "pq", archive], capture_output=True, check=True).stdout
    assert extracted == data, (name, len(extracted), len(data))
    return stream


def main(argv):
    tool, wrap_path, out_dir = argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    wrapper = load_wrapper(wrap_path)
    env = dict(os.environ)
    failures = 0
    for name, data in inputs().items():
        try:
            stream = check_one(tool, wrapper, out_dir, name, data, env)
            if name == "empty":
                assert stream == bytes(7), stream
            if name == "one_byte_mib":
                assert len(stream) < 2048, len(stream)
            print("ok %-14s %8d -> %8d" % (name, len(data), len(stream)))
        except (AssertionError, subprocess.CalledProcessError) as e:
            failures += 1
            print("FAIL %s: %r" % (name, e))
    # Symbol buffers refused down to the smallest size give smaller blocks that still extract.
    small = dict(env, KVD_SYMBOL_BUFFER="4320")
    for name in ("text", "random", "rows24"):
        try:
            check_one(tool, wrapper, out_dir, "small_" + name, inputs()[name], small)
            print("ok small buffer %s" % name)
        except (AssertionError, subprocess.CalledProcessError) as e:
            failures += 1
            print("FAIL small buffer %s: %r" % (name, e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
