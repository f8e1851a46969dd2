"""The editor as a person uses it, under a private X server with real X input: it reads the
emulated device's book, record panels open and close (one panel for one double click, centred
on the main window), a wrong e-mail address is refused with an alert and corrected and the
title bar shows the edited mark, a row is deleted from its context menu, a CSV file is imported
and a fax entry named with accented letters is added, Save writes the book back to the device
(read back from it by abook), an export writes the device's fax entries to a file, and Quit
ends the program cleanly.

Arguments: ContavelZU, device-emulator, the fixture book, the window layer's testing folder,
abook.
"""

import os
import subprocess
import sys
import time

program, emulator, book, harness, abook = sys.argv[1:6]
sys.path.insert(0, harness)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
import xsession  # noqa: E402
from emulated_device import start_emulator  # noqa: E402

MAIN = "Address Book Editor"
READ = "The address book was read from the device."
SAVED = "The address book was saved to the device."
ACCENTED = "Zo\u00eb M\u00fcller"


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


def one_panel_for_a_double_click(x, name):
    """A double click on a row opens one record panel, centred on the main window; once it is
    closed no second one follows."""
    x.click_row(MAIN, "listView", name, count=2)
    panel = x.wait_modal("the record panel of " + name)
    x.settled_rect(panel["title"], "btnOk")
    px, py, pw, ph = x.window(panel["title"])["rect"]
    mx, my, mw, mh = x.window(MAIN)["rect"]
    if abs((px + pw // 2) - (mx + mw // 2)) > 40 or abs((py + ph // 2) - (my + mh // 2)) > 60:
        x.fail("the panel at %s is not centred on the main window at %s"
               % ([px, py, pw, ph], [mx, my, mw, mh]))
    x.key("Escape")
    x.wait_gone(panel["title"])
    time.sleep(1.5)
    again = [w["title"] for w in x.snapshot() if w["modal"]]
    if again:
        x.fail("a second panel opened after the double click: %s" % again)


def title_bar(x):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + MAIN],
                           env=x.env, capture_output=True, text=True)
    names = []
    for window in found.stdout.split():
        named = subprocess.run(["xdotool", "getwindowname", window], env=x.env,
                               capture_output=True, text=True)
        names.append(named.stdout.strip())
    return names


def wait_title_bar(x, shown):
    x.wait(lambda: shown in title_bar(x), "the title bar to read \"%s\"" % shown)


def answer_file_panel(x, what, path):
    """Types the path in the file panel's name field and confirms it with Return. The panel has
    no title of its own: it is ready for keys once Qt sees it active."""
    x.wait(lambda: next((w for w in x.snapshot() if w["modal"] and w["active"]
                         and w["class"] == "QFileDialog"), None), what)
    x.click("", "fileNameEdit")
    x.key("ctrl+a")
    x.type(path)
    x.key("Return")
    x.wait(lambda: not any(w["class"] == "QFileDialog" for w in x.snapshot()),
           what + " to close")


def finish_alert(x, message):
    alert = x.wait_alert(message, over=MAIN)
    x.key("Return")
    x.wait_gone(alert["title"])


def import_csv(x):
    """With the device's data shown an import goes into the fax book without a choice made."""
    path = os.path.join(x.work, "import.csv")
    with open(path, "w", newline="") as f:
        f.write("7,Imported Ann,0311-7\r\n")
    x.menu(MAIN, "File", "Import...")
    answer_file_panel(x, "the import panel", path)
    finish_alert(x, "1 entries were imported.")
    x.wait_row(MAIN, "listView", "Imported Ann")


def type_into(x, title, field, text):
    """Types the text into the field until the field shows it. xdotool types a letter the
    keyboard map lacks through a key it maps for the moment, and now and then the program reads
    that key after the map is back: the letter is lost, and typed again as a person would."""
    for _ in range(3):
        x.click(title, field)
        x.key("ctrl+a")
        x.type(text)
        deadline = time.time() + 2
        while time.time() < deadline:
            if (x.control(title, field) or {}).get("text") == text:
                return
            time.sleep(0.1)
    x.fail("the field %s does not show \"%s\"" % (field, text))


def add_accented_fax(x):
    """A new fax entry from the tree's Fax row, named with accented letters."""
    x.click_row(MAIN, "treeView", "Fax", count=2)
    # Its title ends in a space, which the window name read back through X loses.
    panel = x.wait(lambda: next((w for w in x.snapshot() if w["modal"] and w["active"]), None),
                   "the new fax panel")["title"]
    type_into(x, panel, "txtName", ACCENTED)
    x.click(panel, "txtFaxNumber")
    x.type("0311-555")
    x.key("Return")
    x.wait_gone(panel)
    x.wait_row(MAIN, "listView", ACCENTED)


def export_faxes(x):
    """The export, with no choice made, writes the device's fax entries to the file."""
    path = os.path.join(x.work, "export.csv")
    x.menu(MAIN, "File", "Export...")
    answer_file_panel(x, "the export panel", path)
    finish_alert(x, "The export is complete.")
    if not os.path.exists(path):
        x.fail("the export wrote no file")
    with open(path, encoding="utf-8") as f:
        written = f.read()
    if ACCENTED not in written or "Imported Ann" not in written:
        x.fail("the export lacks the fax entries:\n" + written)


def write_back(x, port):
    """Save sends the book to the device; the device's book, read back, has the edits."""
    x.menu(MAIN, "File", "Save")
    alert = x.wait_alert(SAVED, over=MAIN)
    x.key("Return")
    x.wait_gone(alert["title"])
    with open(os.path.join(x.work, "commands.log")) as log:
        if "PabUpload" not in log.read():
            x.fail("the book was not written to the device")
    dump = subprocess.run([abook, "dump", "--net", "127.0.0.1:" + port], capture_output=True,
                          text=True, timeout=60)
    emails = [line.split("\t") for line in dump.stdout.splitlines()
              if line.startswith("email\t")]
    faxes = [line.split("\t")[2] for line in dump.stdout.splitlines()
             if line.startswith("fax\t")]
    if dump.returncode != 0 or ["1", "Alice", "alice@example.org"] not in \
            [e[1:4] for e in emails] or any(e[2] == "Müller" for e in emails) or \
            ACCENTED not in faxes or "Imported Ann" not in faxes:
        x.fail("the device's book lacks the edits:\n" + dump.stdout + dump.stderr)


def scenario(x):
    home = os.path.join(x.work, "home")
    for sub in ("home", "data", "config", "run", "tmp"):
        os.makedirs(os.path.join(x.work, sub), mode=0o700)
    peer, port = start_emulator(emulator, book, x.work,
                                 os.path.join(x.work, "commands.log"))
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

    one_panel_for_a_double_click(x, "Bob")
    wait_title_bar(x, MAIN)
    correct_mail_address(x, "Alice", "alice@", "alice@example.org")
    wait_title_bar(x, MAIN + "*")
    delete_from_context_menu(x, "Müller")
    import_csv(x)
    add_accented_fax(x)
    write_back(x, port)
    wait_title_bar(x, MAIN)
    export_faxes(x)

    # Quit: a clean end, with no sanitizer report.
    x.menu(MAIN, "Address Book Editor", "Quit Contavel")
    status = x.wait_exit(30)
    output = x.program_output()
    if status != 0 or "Sanitizer" in output:
        x.fail("Quit ended with status %d" % status)


xsession.run_scenario(scenario)
