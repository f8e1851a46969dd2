"""page-job checks: pages turned by 90, 180 and 270 degrees are byte-identical to netpbm's
pamflip, on the global queue and through a data source; the empty action list copies the page;
no rotation file is left behind. The turns run in one "page-job batch".
Usage: page_job_test.py PAGE_JOB OUT_DIR"""

import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kel-image"))
from driver_batch import run_batch  # noqa: E402

FLIPS = {90: "-r90", 180: "-r180", 270: "-r270"}
SIZES = [(3, 4), (4, 3), (1, 9), (9, 1), (101, 37)]


def pnm(channels, width, height, data):
    return b"P%d\n%d %d\n255\n" % (6 if channels == 3 else 5, width, height) + data


def main():
    page_job, out_dir = sys.argv[1], sys.argv[2]
    shutil.rmtree(out_dir, ignore_errors=True)
    tmp = os.path.join(out_dir, "tmp")
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = random.Random(41)
    failures = []
    cases = []
    for channels in (1, 3):
        for width, height in SIZES:
            name = "c%d_%dx%d" % (channels, width, height)
            src = os.path.join(out_dir, name + ".pnm")
            with open(src, "wb") as f:
                f.write(pnm(channels, width, height, rng.randbytes(width * height * channels)))
            for angle in (0, 90, 180, 270):
                want = open(src, "rb").read() if angle == 0 else subprocess.run(
                    ["pamflip", FLIPS[angle], src], check=True, capture_output=True).stdout
                for mode in ([], ["--in-thread"]):
                    got_path = os.path.join(out_dir, "%s_%d%s.pnm" % (name, angle, "".join(mode)))
                    cases.append(("%s %d %s" % (name, angle, mode), got_path, want,
                                  [src, got_path, "--rotate", str(angle)] + mode))
    # Every job in one page-job process: its sanitized start-up outweighs these small pages.
    for (label, got_path, want, _), (status, message) in zip(
            cases, run_batch(page_job, [c[3] for c in cases], env=env)):
        if status != 0:
            failures.append("%s: exit %s %s" % (label, status, message[-400:]))
        elif open(got_path, "rb").read() != want:
            failures.append("%s: differs from pamflip" % label)
    private = os.path.join(tmp, "mfp-%d" % os.getuid())
    left = os.listdir(private) if os.path.isdir(private) else []
    if left:
        failures.append("rotation files left behind: %r" % left)
    refused = subprocess.run([page_job, src, os.path.join(out_dir, "x.pnm"), "--rotate", "-90"],
                             env=env, capture_output=True, text=True)
    if refused.returncode != 1 or "error -50" not in refused.stderr:
        failures.append("angle -90 not refused with -50: %r" % refused.stderr)
    table = os.path.join(out_dir, "table.bin")
    with open(table, "wb") as f:
        f.write(bytes(range(256)))
    for args, code, text in (
            (["--param", "bogus=1"], 2, "unknown parameter bogus"),
            (["--param", "inWidth=x"], 2, "bad value for inWidth"),
            (["--param", "colorType=13"], 0, ""),
            (["--param", "exposureLutTable=@" + table, "--actions", "1"], 1, "error -50"),
            (["--actions", "3"], 1, "error -50")):
        result = subprocess.run([page_job, src, os.path.join(out_dir, "p.pnm")] + args,
                                env=env, capture_output=True, text=True)
        if result.returncode != code or text not in result.stderr:
            failures.append("%r: exit %d %r" % (args, result.returncode, result.stderr))
    for failure in failures:
        print(failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
