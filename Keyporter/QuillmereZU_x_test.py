"""The scan-button settings application as a person uses it, under a private X server with real
X input: Browse, a folder typed into the folder chooser and chosen, OK ends the application;
started again, its window shows the chosen folder, and Cancel ends it.

Arguments: QuillmereZU, the window layer's testing folder.
"""

import os
import sys

program, harness = sys.argv[1:3]
sys.path.insert(0, harness)
import xsession  # noqa: E402

TITLE = "Quillmere"


def folder_shown(x):
    return (x.control(TITLE, "outputFolderField") or {}).get("text")


def start(x, env):
    x.start([program], env=env)
    x.wait_window(TITLE, 60)
    x.wait_focus(TITLE)


def wait_clean_exit(x, after):
    status = x.wait_exit(30)
    if status != 0 or "Sanitizer" in x.program_output():
        x.fail("%s ended the application with status %d" % (after, status))


def scenario(x):
    env = {}
    for sub, variable in (("home", "HOME"), ("data", "XDG_DATA_HOME"),
                          ("config", "XDG_CONFIG_HOME"), ("run", "XDG_RUNTIME_DIR"),
                          ("tmp", "TMPDIR")):
        env[variable] = os.path.join(x.work, sub)
        os.makedirs(env[variable], mode=0o700)
    scans = os.path.join(env["HOME"], "Scans")
    os.makedirs(os.path.join(env["HOME"], "Desktop"))
    os.makedirs(scans)

    start(x, env)
    x.click(TITLE, "browseButton")
    # The chooser has no title of its own (the window manager shows the program's name): it is
    # ready for keys once Qt sees it active.
    chooser = x.wait(lambda: next((w for w in x.snapshot() if w["modal"] and w["active"]), None),
                     "the folder chooser in front")
    x.click(chooser["title"], "fileNameEdit")
    x.key("ctrl+a")
    x.type(scans)
    x.key("Return")
    x.wait_gone(chooser["title"])
    x.wait(lambda: folder_shown(x) == scans, "the chosen folder in the window")
    x.click(TITLE, "okButton")
    wait_clean_exit(x, "OK")

    start(x, env)
    x.wait(lambda: folder_shown(x) == scans, "the stored folder in the window")
    x.click(TITLE, "cancelButton")
    wait_clean_exit(x, "Cancel")


xsession.run_scenario(scenario)
