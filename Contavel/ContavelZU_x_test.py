"""The editor as a person uses it, under a private X server with real X input: it reads the
emulated device's book, a record panel opens and is confirmed, the main window still takes
clicks and menus afterwards, and Quit ends the program cleanly.

Arguments: ContavelZU, device-emulator, the fixture book, the window layer's testing folder.
"""

import os
import re
import shutil
import subprocess
import sys
import time

program, emulator, book, harness = sys.argv[1:5]
sys.path.insert(0, harness)
import xsession  # noqa: E402

MAIN = "Address Book Editor"
READ = "The address book was read from the device."


def start_emulator(work):
    shutil.copy(book, os.path.join(work, "book.bin"))
    out = open(os.path.join(work, "emulator.out"), "w")
    peer = subprocess.Popen([emulator, "--abook", os.path.join(work, "book.bin"), "--log",
                             os.path.join(work, "commands.log")], stdout=out, stderr=out)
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


def scenario(x):
    home = os.path.join(x.work, "home")
    for sub in ("home", "data", "config", "run", "tmp"):
        os.makedirs(os.path.join(x.work, sub), mode=0o700)
    peer, port = start_emulator(x.work)
    x.children.insert(0, peer)
    x.start([program, "-DFAXConnectionType", "NET", "-DFAXAddress", "127.0.0.1:" + port],
            env={"HOME": home, "XDG_DATA_HOME": os.path.join(x.work, "data"),
                 "XDG_CONFIG_HOME": os.path.join(x.work, "config"),
                 "XDG_RUNTIME_DIR": os.path.join(x.work, "run"),
                 "TMPDIR": os.path.join(x.work, "tmp")})
    x.wait_window(MAIN, 60)

    # The alert that tells of the read, answered with Return: the main window must take
    # input again afterwards.
    x.wait_control(READ, "OK", 60)
    with open(os.path.join(x.work, "commands.log")) as log:
        if "PabDownload" not in log.read():
            x.fail("the device's book was not read")
    x.wait_row(MAIN, "listView", "Alice")
    x.wait_focus(READ)
    x.key("Return")
    x.wait_gone(READ)

    # Record panels opened from the list (a click, then Return): each one closed lets the main
    # window take the next click, and the panel takes Escape as its Cancel button.
    for name in ("Alice", "Bob"):
        x.click_row(MAIN, "listView", name)
        x.wait_focus(MAIN)
        x.key("Return")
        panel = x.wait_modal("the record panel of " + name)
        x.key("Escape")
        x.wait_gone(panel["title"])

    # Quit: a clean end, with no sanitizer report.
    x.menu(MAIN, "", "Quit Contavel")
    status = x.wait_exit(30)
    output = x.program_output()
    if status != 0 or "Sanitizer" in output:
        x.fail("Quit ended with status %d" % status)


xsession.run_scenario(scenario)
