"""The print dialog with the plug-ins as a person uses it, under a private X server with real X
input, against a private scheduler: in each panel an option is set (the set-up windows open
over the dialog), Preview fails with an alert that says why and is dismissed, and Print gives
the scheduler a job whose options carry the settings (the fax's own sheet, which Print opens,
takes a recipient and the passcode).

Run inside a private Secret Service (the secure print passcode goes to the keychain).
Arguments: PrintDialogHost, private-scheduler, the install root holding the plug-ins, the
source folder, the window layer's testing folder.
"""

import os
import re
import subprocess
import sys

host, scheduler_tool, root, source, harness = sys.argv[1:6]
sys.path.insert(0, harness)
import xsession  # noqa: E402

PRINT = "Print"
NO_OPENER = "/no/such/opener"


def start_scheduler(x):
    scheduler = subprocess.Popen(
        [scheduler_tool, "WM", os.path.join(source, "testdata/watermark/wm.ppd"),
         "BOTH", os.path.join(source, "testdata/account/both.ppd"),
         "FAX", os.path.join(source, "testdata/fax/fax.ppd")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    x.children.insert(0, scheduler)
    found = {}
    for _ in range(2):
        words = scheduler.stdout.readline().split(" ", 1)
        if len(words) == 2:
            found[words[0]] = words[1].strip()
    if "server" not in found or "folder" not in found:
        x.fail("the private scheduler did not start")
    return found["server"], found["folder"]


def centred_over_dialog(x, title):
    """A set-up window opens over the dialog, not in a corner of the screen."""
    child, dialog = x.wait_window(title), x.window(PRINT)

    def centre(shown):
        left, top, width, height = shown["rect"]
        return left + width // 2, top + height // 2
    (cx, cy), (dx, dy) = centre(child), centre(dialog)
    if abs(cx - dx) > 40 or abs(cy - dy) > 40:
        x.fail("\"%s\" opened at %s, the dialog is at %s" % (title, child["rect"], dialog["rect"]))


def fill(x, title, entries):
    """Clicks into each field of the window and types its text."""
    for field, text in entries:
        x.click(title, field)
        x.type(text)


def retype(x, title, field, text):
    x.click(title, field)
    x.key("ctrl+a")
    x.type(text)


def new_watermark(x):
    x.choose(PRINT, "panelMenu", "Watermark")
    x.click(PRINT, "#1006")
    x.wait_modal("the watermark edit window")
    centred_over_dialog(x, "Edit Watermark")
    retype(x, "Edit Watermark", "#2000", "Draft")
    retype(x, "Edit Watermark", "#1002", "DRAFT")
    x.click("Edit Watermark", "#1030")
    x.wait_gone("Edit Watermark")


def secure_print_in_black(x):
    x.choose(PRINT, "panelMenu", "Print Type")
    x.choose(PRINT, "#101", "Secure Print")
    x.wait_modal("the job type set-up window")
    centred_over_dialog(x, "Job Type Setup")
    fill(x, "Job Type Setup", [("#1022", "ann"), ("#1026", "1234")])
    x.click("Job Type Setup", "#3023")
    x.wait_gone("Job Type Setup")
    x.choose(PRINT, "panelMenu", "Image Options")
    x.choose(PRINT, "#101", "Black")


def fax_from_acme(x):
    x.choose(PRINT, "panelMenu", "Fax Settings")
    fill(x, PRINT, [("#13", "ACME")])


def fax_to_ann(x):
    """The fax's own sheet, which Print opens: one recipient typed in, and the passcode."""
    x.wait_modal("the fax setting window")
    centred_over_dialog(x, "Fax Setting")
    fill(x, "Fax Setting",
         [("addressNameTextField", "Ann"), ("addressPhoneNumberTextField", "111")])
    x.click("Fax Setting", "addAddressButton")
    x.wait_row("Fax Setting", "recipientTableView", "Ann")
    fill(x, "Fax Setting", [("passwordTextField", "1234")])
    x.click("Fax Setting", "startButton")


def preview_fails_and_says_why(x):
    x.click(PRINT, "preview")
    alert = x.wait(lambda: next((w for w in x.snapshot() if w["modal"] and w["active"]), None),
                   "the preview's alert in front")
    texts = [c["text"] for c in alert["controls"]]
    if "The document could not be previewed." not in texts:
        x.fail("the preview's alert says %s" % texts)
    if not any(NO_OPENER in t for t in texts):
        x.fail("the preview's alert does not say why: %s" % texts)
    x.key("Return")
    x.wait(lambda: not any(w["modal"] for w in x.snapshot()), "the alert to close")


def job_options(x, folder, job):
    path = os.path.join(folder, "out", "job-%d.options" % job)
    x.wait(lambda: os.path.exists(path), "the options of job %d" % job, 60)
    options = {}
    with open(path) as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("\t")
            options[name.rsplit(".", 1)[-1]] = value
    return options


def print_from_dialog(x, server, folder, queue, set_options, expected, after_print=None):
    user = os.path.join(x.work, "user-" + queue)
    os.makedirs(user)
    x.start([host, "--queue", queue],
            env={"CUPS_SERVER": server, "MFP_INSTALL_ROOT": root, "XDG_DATA_HOME": user,
                 "TMPDIR": os.path.join(x.work, "tmp"), "MFP_FILE_OPENER": NO_OPENER,
                 "MFP_QTR_KEY": "Fx9#"},
            log_name="dialog-%s.log" % queue)
    x.wait_window(PRINT, 60)
    x.wait_focus(PRINT)
    set_options(x)
    preview_fails_and_says_why(x)
    x.click(PRINT, "print")
    if after_print is not None:
        after_print(x)
    status = x.wait_exit(60)
    output = x.program_output()
    job = re.search(r"^(\d+)$", output, re.M)
    if status != 0 or job is None or "Sanitizer" in output:
        x.fail("the dialog of %s ended with status %d and no job" % (queue, status))
    x.program = None  # ended: the waits below are on the scheduler
    options = job_options(x, folder, int(job.group(1)))
    for name, value in expected.items():
        if options.get(name) != value:
            x.fail("job option %s is %r, not %r" % (name, options.get(name), value))
    if os.listdir(os.path.join(x.work, "tmp", "mfp-%d" % os.getuid())):
        x.fail("the dialog left files in the temporary folder")


def scenario(x):
    os.makedirs(os.path.join(x.work, "tmp"), mode=0o700)
    server, folder = start_scheduler(x)
    print_from_dialog(x, server, folder, "WM", new_watermark,
                      {"WMARKNameTicket": "4472616674", "WMARKTextTicket": "(DRAFT)"})
    print_from_dialog(x, server, folder, "BOTH", secure_print_in_black,
                      {"PrintTypeTicketKey": "2", "PrintTypeUserNameTicketKey": "ann",
                       "ZRColorMode": "Black"})
    print_from_dialog(x, server, folder, "FAX", fax_from_acme,
                      {"DFaxCoverSenderName": "ACME", "DFaxDestinationNumber": "1",
                       "DFaxDestinationName1": "Ann", "DFaxDestinationPhoneNumber1": "111"},
                      after_print=fax_to_ann)


xsession.run_scenario(scenario)
