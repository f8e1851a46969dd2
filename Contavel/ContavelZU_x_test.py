"""The editor as a person uses it, under a private X server with real X input: it reads the
emulated device's book, record panels open and close, a wrong e-mail address is refused with an
alert and corrected, a row is deleted from its context menu, Save writes the book back to the
device (read back from it by abook), and Quit ends the program cleanly.

Arguments: ContavelZU, device-emulator, the fixture book, the window layer's testing folder,
abook.
"""

import os
import re
import shutil
import subprocess
import sys
import time

program, emulator, book, harness, abook = sys.argv[1:6]
sys.path.insert(0, harness)
import xsession  # noqa: E402

MAIN = "Address Book Editor"
READ = "The address book was read from the device."
SAVED = "The address book was saved to the device."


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


def correct_mail_address(x, name, wrong, right):
    """OK with a wrong address shows an alert; once it is dismissed the panel takes the
    corrected address, and the list shows it."""
    x.click_row(MAIN, "listView", name)
    x.wait_focus(MAIN)
    x.key("Return")
    panel = x.wait_modal("the record panel of " + name)["title"]
    x.click(panel, "txtMailAddress")
    x.key("ctrl+a")
    x.type(wrong)
    x.key("Return")
    alert = x.wait_modal("the alert over the panel", over=panel)
    x.key("Return")
    x.wait_gone(alert["title"])
    x.wait_focus(panel)
    x.key("ctrl+a")
    x.type(right)
    x.key("Return")
    x.wait_gone(panel)
    x.wait_row(MAIN, "listView", right)


def delete_from_context_menu(x, name):
    x.click_row(MAIN, "listView", name, button=3)
    x.choose_menu_item("Delete")
    alert = x.wait_modal("the alert over the list", over=MAIN)
    x.key("Return")
    x.wait_gone(alert["title"])
    x.wait(lambda: not any(name in r["cells"] for r in
                           (x.control(MAIN, "listView") or {}).get("rows", [])),
           "the row \"%s\" to go" % name)


def write_back(x, port):
    """Save sends the book to the device; the device's book, read back, has the edits."""
    x.menu(MAIN, "File", "Save")
    alert = x.wait_modal("the alert over the list", over=MAIN)
    if x.control(alert["title"], SAVED) is None:
        x.fail("Save showed \"%s\"" % alert["title"])
    x.key("Return")
    x.wait_gone(alert["title"])
    with open(os.path.join(x.work, "commands.log")) as log:
        if "PabUpload" not in log.read():
            x.fail("the book was not written to the device")
    dump = subprocess.run([abook, "dump", "--net", "127.0.0.1:" + port], capture_output=True,
                          text=True, timeout=60)
    emails = [line.split("\t") for line in dump.stdout.splitlines()
              if line.startswith("email\t")]
    if dump.returncode != 0 or ["1", "Alice", "alice@example.org"] not in \
            [e[1:4] for e in emails] or any(e[2] == "Müller" for e in emails):
        x.fail("the device's book lacks the edits:\n" + dump.stdout + dump.stderr)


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

    correct_mail_address(x, "Alice", "alice@", "alice@example.org")
    delete_from_context_menu(x, "Müller")
    write_back(x, port)

    # Quit: a clean end, with no sanitizer report.
    x.menu(MAIN, "Address Book Editor", "Quit Contavel")
    status = x.wait_exit(30)
    output = x.program_output()
    if status != 0 or "Sanitizer" in output:
        x.fail("Quit ended with status %d" % status)


xsession.run_scenario(scenario)
