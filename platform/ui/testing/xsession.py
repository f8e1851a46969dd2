"""A program on the window layer as a person uses it: under a private X server with a window
manager, driven by real X input (XTest through xdotool), seen through the program's UI_PROBE
snapshot (windows, controls by name, accessible name or text, rows, menu items, screen places).

A step that fails keeps a screenshot of the whole screen in the session's folder. Where no X
server can start the session skips (exit 77) with the reason, and fails under CI=true.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


class StepFailed(Exception):
    pass


def skip_or_fail(reason):
    if os.environ.get("CI") == "true":
        sys.exit("refused under CI: " + reason)
    print("skipped: " + reason)
    sys.exit(SKIP)


class XSession:
    def __init__(self, work, window_manager=True):
        self.work = work
        self.shots = os.path.join(work, "failed-steps")
        self.probe = os.path.join(work, "probe.json")
        self.children = []
        self.program = None
        self.step_count = 0
        self.mapped = set()
        for tool in ("Xvfb", "xdotool", "xwd", "xmodmap"):
            if shutil.which(tool) is None:
                skip_or_fail(tool + " is not installed (scripts/install-deps.sh)")
        self.display = self._start_server()
        self.env = dict(os.environ, DISPLAY=self.display, UI_PROBE=self.probe)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if window_manager:
            self._start_window_manager()

    # --- the X server and the window manager ---------------------------------------------

    def _start_server(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "w")
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        self.children.append(server)
        number = b""
        deadline = time.time() + 15
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            skip_or_fail("no X server could start (see xvfb.log)")
        return ":" + number.strip().decode()

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            skip_or_fail("openbox is not installed (scripts/install-deps.sh)")
        log = open(os.path.join(self.work, "wm.log"), "w")
        env = dict(os.environ, DISPLAY=self.display)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
        self.children.append(manager)
        # Ready once it owns the screen's manager selection.
        self.wait(lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
            text=True).stdout.find("window id") >= 0, "the window manager", 15)

    # --- the program ------------------------------------------------------------------------

    def start(self, argv, env=None, log_name="program.log"):
        self.program_log = os.path.join(self.work, log_name)
        run_env = dict(self.env)
        run_env.update(env or {})
        # What an earlier program showed is not this one's.
        if os.path.exists(self.probe):
            os.remove(self.probe)
        self.program = subprocess.Popen(argv, env=run_env, stdout=open(self.program_log, "w"),
                                        stderr=subprocess.STDOUT)
        return self.program

    def program_output(self):
        with open(self.program_log, errors="replace") as log:
            return log.read()

    def wait_exit(self, timeout=20):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within %d s" % timeout)

    # --- what is shown ----------------------------------------------------------------------

    def snapshot(self):
        try:
            with open(self.probe) as f:
                return json.load(f)["windows"]
        except (OSError, ValueError, KeyError):
            return []

    def window(self, title):
        for shown in self.snapshot():
            if shown["title"] == title:
                return shown
        return None

    def control(self, title, name):
        """A control of the window by object name, accessible name or shown text, or by its
        tag as "#TAG"."""
        shown = self.window(title)
        if shown is None:
            return None
        if name.startswith("#"):
            return next((c for c in shown["controls"] if str(c.get("tag")) == name[1:]), None)
        for key in ("name", "accessible", "text"):
            for control in shown["controls"]:
                if control[key] == name:
                    return control
        return None

    # --- waiting ----------------------------------------------------------------------------

    def wait(self, condition, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.program is not None and self.program.poll() is not None:
                self.fail("the program ended (status %d) while waiting for %s"
                          % (self.program.returncode, what))
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        self.fail("waited %d s for %s" % (timeout, what))

    def wait_window(self, title, timeout=20):
        return self.wait(lambda: self.window(title), "the window \"%s\"" % title, timeout)

    def wait_gone(self, title, timeout=10):
        self.wait(lambda: self.window(title) is None, "\"%s\" to close" % title, timeout)

    def wait_control(self, title, name, timeout=20):
        return self.wait(lambda: self.control(title, name),
                         "\"%s\" in \"%s\"" % (name, title), timeout)

    def wait_row(self, title, view, text, timeout=20):
        def row():
            control = self.control(title, view)
            for r in (control or {}).get("rows", []):
                if text in r["cells"]:
                    return r
            return None
        return self.wait(row, "the row \"%s\" of %s" % (text, view), timeout)

    # --- real input -------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def _click_at(self, rect, button=1, count=1):
        x, y, w, h = rect
        self.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
        time.sleep(0.05)
        self.xdotool("click", "--repeat", count, "--delay", 80, button)

    def settled_rect(self, title, name, timeout=10):
        """Where the control is once its window stays put: the window manager may still move
        a window that has just been shown."""
        last = [None]

        def settled():
            time.sleep(0.15)  # a few of the probe's rewrites
            rect = self.wait_control(title, name)["rect"]
            same = rect == last[0]
            last[0] = rect
            return rect if same else None
        return self.wait(settled, "\"%s\" in \"%s\" to stay put" % (name, title), timeout)

    def click(self, title, name, button=1):
        self.step("click \"%s\" in \"%s\"" % (name, title))
        self._click_at(self.settled_rect(title, name), button)

    def click_row(self, title, view, text, button=1, count=1):
        self.step("click the row \"%s\"" % text)
        self._click_at(self.wait_row(title, view, text)["rect"], button, count)

    def wait_modal(self, what, timeout=20, over=None):
        """The modal window that opens, as a person sees one come up over the others (over the
        window titled `over`, when given) and takes the keyboard. Its title may be set after
        it is shown, so it is matched again on each look."""
        def in_front():
            focused = self.focused_title()
            return next((w for w in self.snapshot() if w["modal"] and w["title"] != over
                         and self.names_window(focused, w["title"])), None)
        return self.wait(in_front, what, timeout)

    def wait_alert(self, text, timeout=20, over=None):
        """The modal window that says `text`, once it has the keyboard under the title it has
        then: an alert may take its own title after it shows."""
        def saying():
            focused = self.focused_title()
            return next((w for w in self.snapshot() if w["modal"] and w["title"] != over
                         and self.names_window(focused, w["title"])
                         and self.control(w["title"], text) is not None), None)
        return self.wait(saying, "the alert saying \"%s\"" % text, timeout)

    @staticmethod
    def names_window(shown, title):
        """The title bar shows the window's title, with "*" after it while it has unsaved
        edits (the probe reports the title without that mark)."""
        return shown in (title, title + "*")

    def focused_title(self):
        found = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env,
                               capture_output=True, text=True)
        # Only the line end: a title may end in a space (a new record's panel).
        return found.stdout.rstrip("\n") if found.returncode == 0 else None

    def wait_focus(self, title, timeout=10):
        """Until the X server sends the keys to the window, as a person waits for it to be
        in front before typing."""
        self.wait(lambda: self.names_window(self.focused_title(), title),
                  "the keyboard in \"%s\"" % title, timeout)

    def choose_menu_item(self, text, timeout=10):
        """Clicks an item of the open menu."""
        def item():
            for shown in self.snapshot():
                for entry in shown.get("items", []) if shown["class"] == "QMenu" else []:
                    if entry["text"] == text and entry["enabled"]:
                        return entry
            return None
        self.step("choose \"%s\"" % text)
        self._click_at(self.wait(item, "the menu item \"%s\"" % text, timeout)["rect"])

    def menu(self, title, menu_title, item_text):
        """Opens a menu of the window's menu bar and chooses one of its items."""
        def heading():
            shown = self.window(title)
            for control in (shown or {}).get("controls", []):
                for entry in control.get("items", []):
                    if entry["text"] == menu_title:
                        return entry
            return None
        self.step("open the menu \"%s\"" % menu_title)
        self._click_at(self.wait(heading, "the menu \"%s\"" % menu_title)["rect"])
        self.choose_menu_item(item_text)

    def choose(self, title, popup, item):
        """Opens a pop-up of the window with a click and clicks one of its items; nothing when
        the pop-up already shows the item."""
        if self.wait_control(title, popup).get("text") == item:
            return
        self.click(title, popup)

        def row():
            for shown in self.snapshot():
                if shown["class"] != "QComboBoxPrivateContainer":
                    continue
                for control in shown["controls"]:
                    for r in control.get("rows", []):
                        if item in r["cells"]:
                            return r
            return None
        self.step("choose \"%s\" of %s" % (item, popup))
        self._click_at(self.wait(row, "the item \"%s\" of %s" % (item, popup))["rect"])
        self.wait(lambda: (self.control(title, popup) or {}).get("text") == item,
                  "%s to show \"%s\"" % (popup, item))

    def type(self, text):
        self.step("type \"%s\"" % text)
        self._map_letters(text)
        self.xdotool("type", "--delay", 30, text)

    def _map_letters(self, text):
        """Gives each letter of the text that the keyboard map lacks a key of its own for the
        rest of the session. xdotool would bind such a letter to a key only while it presses
        it, and a program that reads the key after the binding is undone loses the letter."""
        missing = [c for c in dict.fromkeys(text) if ord(c) > 0x7E and c not in self.mapped]
        if not missing:
            return
        table = subprocess.run(["xmodmap", "-pke"], env=self.env, capture_output=True,
                               text=True).stdout
        spare = [int(line.split()[1]) for line in table.splitlines()
                 if line.startswith("keycode") and line.split("=", 1)[1].strip() == ""]
        if len(spare) < len(missing):
            self.fail("the keyboard map has no spare keys for %r" % "".join(missing))
        # Latin-1 keysyms are their code points; others take the Unicode keysym range.
        rules = ["keycode %d = 0x%x" % (code, ord(c) if ord(c) <= 0xFF else 0x1000000 + ord(c))
                 for code, c in zip(reversed(spare), missing)]
        subprocess.run(["xmodmap"] + [arg for rule in rules for arg in ("-e", rule)],
                       env=self.env, check=True, capture_output=True)
        self.mapped.update(missing)

    def key(self, *keys):
        self.step("key " + " ".join(keys))
        self.xdotool("key", "--delay", 40, *keys)

    # --- failures ---------------------------------------------------------------------------

    def step(self, what):
        self.step_count += 1
        self.current_step = what

    def screenshot(self, name):
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name + ".xwd")
        subprocess.run(["xwd", "-root", "-silent", "-out", path], env=self.env)
        return path

    def fail(self, why):
        step = getattr(self, "current_step", "start")
        shot = self.screenshot("step-%02d" % self.step_count)
        raise StepFailed("%s (at step %d, %s; screen in %s)" % (why, self.step_count, step, shot))

    def close(self):
        everyone = ([self.program] if self.program else []) + list(reversed(self.children))
        for child in everyone:
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()


def run_scenario(scenario):
    """Runs scenario(session) in a fresh folder; prints the failure, its program output and the
    folder kept for the screenshots, and exits 1 on failure."""
    work = tempfile.mkdtemp(prefix="xsession-")
    session = XSession(work)
    try:
        scenario(session)
    except StepFailed as failure:
        print("FAILED:", failure)
        if session.program is not None:
            print("--- program output ---")
            print(session.program_output())
        session.close()
        print("kept:", work)
        sys.exit(1)
    session.close()
    shutil.rmtree(work, ignore_errors=True)
