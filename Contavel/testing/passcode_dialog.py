#!/usr/bin/python3
"""The editor as the direct-fax plug-in starts it on a device whose address book is locked,
offscreen and seen through its UI_PROBE file: it passes its library check (no "not Installed"
alert) and the address-book library's passcode dialog shows the library's own texts (its title,
prompt, label and buttons), not their keys or blanks.

As a program: passcode_dialog.py EDITOR EMULATOR BOOK, the editor run from wherever it lies
(the build tree's bundle) with an empty install root. check() serves the installed tree's test.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

EXPECTED = {
    "title": "Device Passcode",
    "texts": ["Enter the device's four-digit passcode.", "Passcode:", "OK", "Cancel"],
}
PROMPT_KEY = "IDS_PWD_ADMIN"


def wait_for_port(out_path, peer):
    """The port the emulator started as `peer` announced in its output file."""
    for _ in range(300):
        with open(out_path) as f:
            found = re.search(r"^listening on 127\.0\.0\.1 port (\d+)$", f.read(), re.M)
        if found:
            return found.group(1)
        if peer.poll() is not None:
            break
        time.sleep(0.1)
    peer.kill()
    peer.wait()
    raise RuntimeError("the device emulator did not start")


def start_emulator(emulator, book, work):
    shutil.copy(book, os.path.join(work, "book.bin"))
    out_path = os.path.join(work, "emulator.out")
    with open(out_path, "w") as out:
        peer = subprocess.Popen([emulator, "--abook", os.path.join(work, "book.bin"),
                                 "--lock", "admin", "--admin-password", "1234",
                                 "--log", os.path.join(work, "commands.log")],
                                stdout=out, stderr=subprocess.STDOUT)
    return peer, wait_for_port(out_path, peer)


def shown_windows(probe):
    try:
        with open(probe) as f:
            return json.load(f).get("windows", [])
    except (OSError, ValueError):
        return []


def texts_of(window):
    return [c.get("text", "") for c in window.get("controls", [])]


def passcode_window(windows):
    for window in windows:
        texts = texts_of(window)
        if PROMPT_KEY in texts or EXPECTED["texts"][0] in texts:
            return window
    return None


def run_editor(editor, port, work, env, seconds=60):
    """The passcode dialog the editor shows, or an error naming every window it showed."""
    probe = os.path.join(work, "probe.json")
    env = dict(env, UI_PROBE=probe, QT_QPA_PLATFORM="offscreen",
               HOME=os.path.join(work, "home"), XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"), TMPDIR=os.path.join(work, "tmp"))
    for folder in ("home", "run", "tmp"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    os.chmod(os.path.join(work, "run"), 0o700)
    log = open(os.path.join(work, "editor.log"), "w")
    program = subprocess.Popen([editor, "-DFAXConnectionType", "NET",
                                "-DFAXAddress", "127.0.0.1:" + port],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
    seen = set()
    try:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and program.poll() is None:
            windows = shown_windows(probe)
            for window in windows:
                seen.add((window.get("title", ""), tuple(texts_of(window))))
            found = passcode_window(windows)
            if found:
                return found, None
            time.sleep(0.1)
        ended = program.poll()
        return None, ("no passcode dialog (editor %s); windows shown: %s" %
                      ("running" if ended is None else "ended with %d" % ended, sorted(seen)))
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        log.close()


def check(editor, emulator, book, work, env):
    """The failures of the passcode dialog's texts, none when it shows the library's own."""
    peer, port = start_emulator(emulator, book, work)
    try:
        window, error = run_editor(editor, port, work, env)
    finally:
        peer.kill()
        peer.wait()
    if error:
        with open(os.path.join(work, "editor.log")) as f:
            return [error + "\n" + f.read()[-3000:]]
    failures = []
    texts = texts_of(window)
    if window.get("title") != EXPECTED["title"]:
        failures.append("passcode dialog title %r" % window.get("title"))
    for text in EXPECTED["texts"]:
        if text not in texts:
            failures.append("passcode dialog lacks %r: %s" % (text, texts))
    if PROMPT_KEY in texts:
        failures.append("passcode dialog shows the key %s" % PROMPT_KEY)
    return failures


def main():
    editor, emulator, book = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="mfp-passcode-")
    try:
        root = os.path.join(work, "empty-root")
        os.makedirs(root)
        failures = check(editor, emulator, book, work, dict(os.environ, MFP_INSTALL_ROOT=root))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("passcode dialog: %s" % ("failed" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
