"""The scan-to-PC window as a person sees it, under a private X server with real X input: the
emulator's scan button is pressed, the progress window comes up, a click on Cancel ends the job
before the feeder is empty, only whole pages are left, and the device is released.

Arguments: scan-to-pc, the window layer's testing folder.
"""

import os
import subprocess
import sys

program, harness = sys.argv[1:3]
sys.path.insert(0, harness)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from scan_to_pc_test import write_store  # noqa: E402

SHEETS = 40
CANCEL = "progressCancelButton"


def progress_window(x):
    return next((w for w in x.snapshot()
                 if any(c["name"] == CANCEL for c in w["controls"])), None)


def scenario(x):
    for sub in ("home", "data", "config", "run", "tmp", "out"):
        os.makedirs(os.path.join(x.work, sub), mode=0o700)
    out = os.path.join(x.work, "out")
    write_store({"XDG_DATA_HOME": os.path.join(x.work, "data")}, out)
    log = os.path.join(x.work, "commands.log")
    x.start([program, "--sheets", str(SHEETS), "--log", log],
            env={"HOME": os.path.join(x.work, "home"),
                 "XDG_DATA_HOME": os.path.join(x.work, "data"),
                 "XDG_CONFIG_HOME": os.path.join(x.work, "config"),
                 "XDG_RUNTIME_DIR": os.path.join(x.work, "run"),
                 "TMPDIR": os.path.join(x.work, "tmp")})

    window = x.wait(lambda: progress_window(x), "the progress window", 60)
    # Under way: a page has been read from the device.
    x.wait(lambda: " Read " in open(log).read(), "the first page's data", 60)
    x.click(window["title"], CANCEL)
    status = x.wait_exit(60)
    if status != 0:
        x.fail("the cancelled job ended with status %d" % status)
    # A page finished before the click stays (a fast build gets there first); the cancelled
    # page leaves nothing, neither a part file nor a cut picture under a final name.
    for name in os.listdir(out):
        check = subprocess.run(["djpeg", "-outfile", os.devnull, os.path.join(out, name)],
                               capture_output=True, text=True)
        if name.startswith(".") or check.returncode != 0 or check.stderr:
            x.fail("the cancelled page left %s: %s" % (name, check.stderr.strip()))

    lines = open(log).read().splitlines()
    commands = [line.split()[2] for line in lines]
    if commands.count("ReadBlockHeader") >= SHEETS or \
            not any(" Initialize " in line and line.endswith(" cancel") for line in lines):
        x.fail("Cancel did not end the job on the device:\n" + "\n".join(lines[-10:]))
    if "ReleaseUnit" not in commands or \
            commands[::-1].index("ReleaseUnit") > commands[::-1].index("ReserveUnit"):
        x.fail("the device was not released after the job:\n" + "\n".join(commands[-10:]))
    output = x.program_output()
    if "Sanitizer" in output:
        x.fail("a sanitizer report")


xsession.run_scenario(scenario)
