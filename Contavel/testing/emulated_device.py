"""The device emulator for the editor's scenarios: started on a loopback port of its own with a
copy of the fixture book, so the scenario may change it."""

import os
import re
import shutil
import subprocess
import sys
import time


def start_emulator(emulator, book, work, log=None):
    """The running emulator and its port; `log` names the file of the commands it answers."""
    shutil.copy(book, os.path.join(work, "book.bin"))
    out = open(os.path.join(work, "emulator.out"), "w")
    argv = [emulator, "--abook", os.path.join(work, "book.bin")]
    if log is not None:
        argv += ["--log", log]
    peer = subprocess.Popen(argv, stdout=out, stderr=out)
    deadline = time.time() + 30
    while time.time() < deadline:
        with open(os.path.join(work, "emulator.out")) as f:
            found = re.search(r"^listening on 127\.0\.0\.1 port (\d+)$", f.read(), re.M)
        if found:
            return peer, found.group(1)
        if peer.poll() is not None:
            break
        time.sleep(0.1)
    peer.kill()
    sys.exit("the device emulator did not start")
