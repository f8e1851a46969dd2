"""The scanner settings pane as a person uses it, in the settings host under a private X server
with real X input, against the session's keyring: a password typed and applied is stored; the
host closed and opened again shows that a password is stored, and Apply keeps it; erasing the
field and applying removes it. Run inside a private Secret Service (secret-tool reads it back).

Arguments: SettingsHost, the install root holding the pane, the USB devices file, the window
layer's testing folder.
"""

import os
import subprocess
import sys

host, root, devices, harness = sys.argv[1:5]
sys.path.insert(0, harness)
import xsession  # noqa: E402

TITLE = "Scanner Settings"
SERVICE = "Scanner A (42)"


def stored():
    found = subprocess.run(["secret-tool", "lookup", "service", SERVICE, "account",
                            "KORVALEN Scanner ZU"], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


def open_pane(x):
    x.start([host, "--pane", "DialmoorZU", "--devices", devices],
            env={"MFP_INSTALL_ROOT": root, "TMPDIR": os.path.join(x.work, "tmp")})
    x.wait_window(TITLE, 60)
    # Usable once the search has listed the scanner.
    x.wait(lambda: (x.control(TITLE, "passwordField") or {}).get("enabled"),
           "the password field to be enabled")
    x.wait_focus(TITLE)


def status_says(x, words):
    x.wait(lambda: words in (x.control(TITLE, "applyStatus") or {}).get("text", ""),
           "the pane to say \"%s\"" % words)


def close_pane(x):
    x.key("alt+F4")
    status = x.wait_exit(30)
    if status != 0 or "Sanitizer" in x.program_output():
        x.fail("the settings host ended with status %d" % status)


def scenario(x):
    os.makedirs(os.path.join(x.work, "tmp"))
    open_pane(x)
    x.click(TITLE, "passwordField")
    x.type("pw1")
    x.click(TITLE, "_applyBtn")
    x.wait(lambda: stored() == "pw1", "pw1 in the keyring")
    status_says(x, "was stored")
    close_pane(x)

    # Opened again: the pane shows that a password is stored, and Apply leaves it.
    open_pane(x)
    status_says(x, "A password is stored")
    field = x.control(TITLE, "passwordField")
    if field["text"] in ("", "pw1"):
        x.fail("the field shows \"%s\" for the stored password" % field["text"])
    x.click(TITLE, "_applyBtn")
    status_says(x, "was kept")
    if stored() != "pw1":
        x.fail("Apply changed the stored password to %r" % stored())

    # Erased on purpose: Apply removes it.
    x.click(TITLE, "passwordField")
    x.key("ctrl+a", "BackSpace")
    x.click(TITLE, "_applyBtn")
    status_says(x, "was removed")
    if stored() is not None:
        x.fail("the erased password is still in the keyring")
    close_pane(x)


xsession.run_scenario(scenario)
