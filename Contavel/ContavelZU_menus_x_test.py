"""The editor's menus and keys as a person uses them, under a private X server with real X input
against the emulated device: the menu bar (its application menu, File, Edit, View, Tool and
Window), the list's and the tree's context menus, each item enabled by what it acts on and
checked where it says so, the standard keys, and Quit, which asks before unsaved edits go.

Arguments: ContavelZU, device-emulator, the fixture book, the window layer's testing folder.
"""

import os
import subprocess
import sys
import time

program, emulator, book, harness = sys.argv[1:5]
sys.path.insert(0, harness)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
import xsession  # noqa: E402
from emulated_device import start_emulator  # noqa: E402

MAIN = "Address Book Editor"
APP = "Address Book Editor"  # the application menu carries the bundle's name
READ = "The address book was read from the device."
SAVED = "The address book was saved to the device."
QUESTION = "Save the changes to the address book?"


def start_editor(x, port):
    home = os.path.join(x.work, "home")
    for sub in ("home", "data", "config", "run", "tmp"):
        os.makedirs(os.path.join(x.work, sub), mode=0o700, exist_ok=True)
    x.start([program, "-DFAXConnectionType", "NET", "-DFAXAddress", "127.0.0.1:" + port],
            env={"HOME": home, "XDG_DATA_HOME": os.path.join(x.work, "data"),
                 "XDG_CONFIG_HOME": os.path.join(x.work, "config"),
                 "XDG_RUNTIME_DIR": os.path.join(x.work, "run"),
                 "TMPDIR": os.path.join(x.work, "tmp")})
    x.wait_window(MAIN, 60)
    x.wait_control(READ, "OK", 60)
    x.wait_focus(READ)
    x.key("Return")
    x.wait_gone(READ)
    x.wait_focus(MAIN)


# --- what is shown ------------------------------------------------------------------------

def rows(x, view="listView"):
    return (x.control(MAIN, view) or {}).get("rows", [])


def count(x, name):
    return sum(1 for r in rows(x) if name in r["cells"])


def wait_count(x, name, n):
    x.wait(lambda: count(x, name) == n, "%d rows \"%s\" (there are %d)" % (n, name, count(x, name)))


def open_menu_items(x, text):
    """The items, by text, of the open menu that holds an item titled `text`."""
    def found():
        for shown in x.snapshot():
            items = shown.get("items", []) if shown["class"] == "QMenu" else []
            if any(i["text"] == text for i in items):
                return {i["text"]: i for i in items}
        return None
    return x.wait(found, "an open menu with \"%s\"" % text)


def expect_items(x, text, **states):
    """Checks the open menu's items: enabled=[...], disabled=[...], checked=[...],
    unchecked=[...], absent=[...]."""
    items = open_menu_items(x, text)
    for name in states.get("enabled", []):
        if name not in items or not items[name]["enabled"]:
            x.fail("\"%s\" is not enabled: %s" % (name, items.get(name)))
    for name in states.get("disabled", []):
        if name not in items or items[name]["enabled"]:
            x.fail("\"%s\" is not disabled: %s" % (name, items.get(name)))
    for name in states.get("checked", []):
        if not items.get(name, {}).get("checked"):
            x.fail("\"%s\" is not checked: %s" % (name, items.get(name)))
    for name in states.get("unchecked", []):
        if items.get(name, {}).get("checked", True):
            x.fail("\"%s\" is checked or cannot be: %s" % (name, items.get(name)))
    for name in states.get("absent", []):
        if name in items:
            x.fail("\"%s\" is in the menu" % name)
    return items


def close_menus(x):
    """Escape until no menu is open."""
    for _ in range(4):
        if not any(w["class"] == "QMenu" for w in x.snapshot()):
            return
        x.key("Escape")
        time.sleep(0.2)
    no_menu_open(x)


def no_menu_open(x):
    """Until the last menu has gone from what is shown: a snapshot taken just before it closed
    would give the next menu's items at the old places."""
    x.wait(lambda: not any(w["class"] == "QMenu" for w in x.snapshot()), "the menus to close")


def menu_path(x, heading, *items):
    """Chooses an item of the menu bar through its submenus."""
    no_menu_open(x)
    x.menu(MAIN, heading, items[0])
    for item in items[1:]:
        x.choose_menu_item(item)


def open_bar_menu(x, heading, first_item):
    """Opens a menu of the bar and answers its items."""
    def found():
        shown = x.window(MAIN)
        for control in (shown or {}).get("controls", []):
            for entry in control.get("items", []):
                if entry["text"] == heading:
                    return entry
        return None
    no_menu_open(x)
    x.step("open the menu \"%s\"" % heading)
    x._click_at(x.wait(found, "the menu \"%s\"" % heading)["rect"])
    return open_menu_items(x, first_item)


def context_menu(x, view, row_text):
    no_menu_open(x)
    x.click_row(MAIN, view, row_text, button=3)


def expect_panel(x, what):
    """A modal panel opens over the window; Escape closes it again."""
    panel = x.wait_modal(what)
    x.key("Escape")
    x.wait_gone(panel["title"])
    x.wait_focus(MAIN)


def answer_alert(x, button, expect=None):
    if expect is None:
        alert = x.wait_modal("the alert over the window", over=MAIN)
    else:
        alert = x.wait_alert(expect, over=MAIN)
    x.click(alert["title"], button)
    x.wait_gone(alert["title"])


def main_window(x):
    return x.window(MAIN) or {}


def window_ids(x):
    found = subprocess.run(["xdotool", "search", "--name", r"^%s\*?$" % MAIN], env=x.env,
                           capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        x.fail("no X window is titled \"%s\"" % MAIN)
    return ids


def settled(x):
    """Until the window stays put: its menu bar is clicked where it is shown."""
    last = [None]

    def same():
        time.sleep(0.2)
        rect = main_window(x).get("rect")
        found = rect is not None and rect == last[0]
        last[0] = rect
        return found
    x.wait(same, "the window to stay put")


def restore(x):
    """Brings the minimised window back as the window manager's task list does."""
    x.step("activate the window")
    # Qt's client leader has the same name; only the window itself can be activated.
    for window in window_ids(x):
        subprocess.run(["xdotool", "windowactivate", window], env=x.env, capture_output=True)
    x.wait(lambda: not main_window(x).get("minimized"), "the window to come back")
    x.wait_focus(MAIN)


# --- the scenarios --------------------------------------------------------------------------

def the_bar_and_its_keys(x):
    """Every menu has a title (the application menu the bundle's name) and the standard keys
    stand beside their items; Hide Others and Show All, which act on other programs, are not
    offered."""
    headings = [i["text"] for c in main_window(x).get("controls", []) if c["class"] == "QMenuBar"
                for i in c.get("items", [])]
    if headings != [APP, "File", "Edit", "View", "Tool", "Window", "Help"]:
        x.fail("the menu bar shows %s" % headings)
    keys = {
        (APP, "About Contavel"): {"Quit Contavel": "Ctrl+Q"},
        ("File", "Check for Updated Information"): {
            "New PC Fax Address Book File...": "Ctrl+N", "Save": "Ctrl+S", "Close": "Ctrl+W"},
        ("Edit", "Undo"): {"Undo": "Ctrl+Z", "Cut": "Ctrl+X", "Copy": "Ctrl+C",
                           "Paste": "Ctrl+V", "Delete": "Del", "Select All": "Ctrl+A"},
    }
    for (heading, first), expected in keys.items():
        items = open_bar_menu(x, heading, first)
        for name, key in expected.items():
            if items.get(name, {}).get("shortcut") != key:
                x.fail("\"%s\" has the key \"%s\", not %s" % (name, items.get(name), key))
        if heading == "Edit" and not items["Redo"]["shortcut"]:
            x.fail("Redo has no key")
        if heading == APP:
            expect_items(x, first, enabled=["Hide Contavel", "Environmental Settings..."],
                         absent=["Hide Others", "Show All"])
        if heading == "Edit":
            # Nothing done yet: nothing to undo or redo; the list has no cut.
            expect_items(x, first, disabled=["Undo", "Redo", "Cut"])
        close_menus(x)


def tree_menus_with_an_empty_pasteboard(x):
    context_menu(x, "treeView", "Email")
    expect_items(x, "Paste...", disabled=["Paste..."], enabled=["Email Message Settings..."])
    x.choose_menu_item("Email Message Settings...")
    expect_panel(x, "the e-mail message settings")
    for row in ("Fax", "PC Fax"):
        context_menu(x, "treeView", row)
        expect_items(x, "Paste...", disabled=["Paste..."])
        close_menus(x)


def list_menu_copy_paste_undo(x):
    """The list's own Copy and Paste (not the nested New items), each enabled by its
    validator; Undo and Redo in the Edit menu follow what there is to undo."""
    x.click_row(MAIN, "treeView", "Email")
    x.wait_row(MAIN, "listView", "Alice")
    context_menu(x, "listView", "Alice")
    expect_items(x, "Copy", enabled=["Copy", "Delete", "Current Membership", "Edit", "Select All"],
                 disabled=["Paste"])
    x.choose_menu_item("Copy")
    context_menu(x, "listView", "Alice")
    expect_items(x, "Copy", enabled=["Paste"])
    x.choose_menu_item("Paste")
    wait_count(x, "Alice", 2)
    open_bar_menu(x, "Edit", "Undo")
    expect_items(x, "Undo", enabled=["Undo"], disabled=["Redo"])
    x.choose_menu_item("Undo")
    wait_count(x, "Alice", 1)
    open_bar_menu(x, "Edit", "Undo")
    expect_items(x, "Undo", enabled=["Redo"])
    x.choose_menu_item("Redo")
    wait_count(x, "Alice", 2)
    menu_path(x, "Edit", "Undo")
    wait_count(x, "Alice", 1)


def tree_paste_follows_the_pasteboard(x):
    """E-mail records on the pasteboard: the e-mail row's Paste... takes them, the fax row's
    cannot."""
    context_menu(x, "treeView", "Fax")
    expect_items(x, "Paste...", disabled=["Paste..."])
    close_menus(x)
    context_menu(x, "treeView", "Email")
    expect_items(x, "Paste...", enabled=["Paste..."])
    x.choose_menu_item("Paste...")
    wait_count(x, "Alice", 2)
    # The standard keys of Undo and Redo.
    x.key("ctrl+z")
    wait_count(x, "Alice", 1)
    x.key("ctrl+shift+z")
    wait_count(x, "Alice", 2)
    x.key("ctrl+z")
    wait_count(x, "Alice", 1)


def membership_from_the_list_menu(x):
    team = next(r["cells"] for r in rows(x) if "Team" in r["cells"])
    context_menu(x, "listView", "Müller")
    x.choose_menu_item("Current Membership")
    x.choose_menu_item("Team")
    x.wait(lambda: next(r["cells"] for r in rows(x) if "Team" in r["cells"]) != team,
           "Team to show its new member")
    x.key("ctrl+z")
    x.wait(lambda: next(r["cells"] for r in rows(x) if "Team" in r["cells"]) == team,
           "Team as it was")


def delete_asks_first(x):
    context_menu(x, "listView", "Bob")
    x.choose_menu_item("Delete")
    answer_alert(x, "Cancel")
    x.click_row(MAIN, "listView", "Bob")
    x.key("Delete")
    answer_alert(x, "Cancel")
    wait_count(x, "Bob", 1)


def edit_menu_to_the_list(x):
    x.click_row(MAIN, "listView", "Bob")
    menu_path(x, "Edit", "Copy")
    menu_path(x, "Edit", "Paste")
    wait_count(x, "Bob", 2)
    menu_path(x, "Edit", "Delete")  # the pasted copy is the selection
    answer_alert(x, "OK")
    wait_count(x, "Bob", 1)
    menu_path(x, "Edit", "Select All")
    menu_path(x, "Edit", "Delete")
    answer_alert(x, "OK")
    x.wait(lambda: not rows(x), "the list to be empty")
    menu_path(x, "Edit", "Undo")
    wait_count(x, "Alice", 1)
    wait_count(x, "Team", 1)
    # The same by the standard keys.
    x.click_row(MAIN, "listView", "Alice")
    x.key("ctrl+c")
    x.key("ctrl+v")
    wait_count(x, "Alice", 2)
    x.key("ctrl+z")
    wait_count(x, "Alice", 1)
    x.key("ctrl+a")
    x.key("Delete")
    answer_alert(x, "OK")
    x.wait(lambda: not rows(x), "the list to be empty")
    x.key("ctrl+z")
    wait_count(x, "Bob", 1)


def tool_menu(x):
    x.click_row(MAIN, "listView", "Alice")
    menu_path(x, "Tool", "Edit...")
    expect_panel(x, "Alice's record panel")
    menu_path(x, "Tool", "New (Printer Address Book)", "Email", "New Entry...")
    expect_panel(x, "a new e-mail entry's panel")
    menu_path(x, "Tool", "New (Printer Address Book)", "Server...")
    expect_panel(x, "a new server's panel")
    menu_path(x, "Tool", "New (PC Fax Address Book)", "New Group...")
    expect_panel(x, "a new PC-fax group's panel")
    menu_path(x, "Tool", "Email Message Settings...")
    expect_panel(x, "the e-mail message settings")


def view_columns_and_sort(x):
    cells = len(rows(x)[0]["cells"])
    open_bar_menu(x, "View", "Columns")
    x.choose_menu_item("Columns")
    expect_items(x, "Company", checked=["ID", "Name", "Updated On"], unchecked=["Company"])
    x.choose_menu_item("Company")
    x.wait(lambda: len(rows(x)[0]["cells"]) == cells + 1, "the Company column to show")
    open_bar_menu(x, "View", "Columns")
    x.choose_menu_item("Columns")
    expect_items(x, "Company", checked=["Company", "ID"])
    x.choose_menu_item("Company")
    x.wait(lambda: len(rows(x)[0]["cells"]) == cells, "the Company column to go again")

    open_bar_menu(x, "View", "Sort")
    x.choose_menu_item("Sort")
    expect_items(x, "Favorite", disabled=["Favorite", "Index Key"], enabled=["Name", "ID"],
                 unchecked=["Name"])
    x.choose_menu_item("Name")
    names = ["Alice", "Bob", "Müller", "Team"]

    def order():
        return [n for r in rows(x) for n in names if n in r["cells"]]
    x.wait(lambda: order() == names, "the rows sorted by name (%s)" % order())
    open_bar_menu(x, "View", "Sort")
    x.choose_menu_item("Sort")
    expect_items(x, "Favorite", checked=["Name"])
    x.choose_menu_item("Name")
    x.wait(lambda: order() == names[::-1], "the rows sorted by name backwards")


def toolbar_commands(x):
    def bar():
        return next((c for c in main_window(x).get("controls", []) if c["class"] == "QToolBar"),
                    None)
    x.wait(bar, "the toolbar")
    menu_path(x, "View", "Show/Hide Toolbar")
    x.wait(lambda: bar() is None, "the toolbar to hide")
    menu_path(x, "View", "Show/Hide Toolbar")
    x.wait(bar, "the toolbar to come back")

    def edit_button():
        return next((c for c in main_window(x).get("controls", [])
                     if c["class"] == "QToolButton" and c["text"] == "Edit"), None)
    x.wait(edit_button, "the toolbar's Edit button")
    menu_path(x, "View", "Customize Toolbar...")
    palette = x.wait_modal("the toolbar's customisation")["title"]
    if x.control(palette, "ID_DEVICE_DATA")["text"] != "New":
        x.fail("the palette names the pull-down \"%s\""
               % x.control(palette, "ID_DEVICE_DATA")["text"])
    # A check box takes the click on its box or label only, at its left.
    box = x.settled_rect(palette, "ID_EDIT")
    x.step("click the box of ID_EDIT")
    x._click_at((box[0], box[1], 16, box[3]))
    x.wait(lambda: x.control(palette, "ID_EDIT")["checked"] is False, "Edit to be unchecked")
    x.click(palette, "OK")
    x.wait_gone(palette)
    x.wait(lambda: edit_button() is None, "the Edit button to go")
    # The "New" pull-downs went out and came back in; they still open their menus.
    x.click(MAIN, "newDevicesPopUp")
    expect_items(x, "New Fax", enabled=["New Fax", "New Email"])
    x.choose_menu_item("New Email")
    expect_panel(x, "a new e-mail entry's panel")


def text_field_editing(x):
    """With the search field at the keyboard, Cut and Paste are the field's."""
    field = x.wait(lambda: next((c for c in main_window(x).get("controls", [])
                                 if c["class"] == "QLineEdit"), None), "the search field")
    x.step("click the search field")
    x._click_at(field["rect"])
    x.type("Ali")
    x.wait(lambda: count(x, "Bob") == 0 and count(x, "Alice") == 1, "the search to filter")
    x.key("ctrl+a")
    menu_path(x, "Edit", "Cut")
    x.wait(lambda: count(x, "Bob") == 1, "the search to be cut")
    menu_path(x, "Edit", "Paste")
    x.wait(lambda: count(x, "Bob") == 0, "the search to be pasted back")
    x.key("ctrl+a", "BackSpace")
    x.wait(lambda: count(x, "Bob") == 1, "the search to be emptied")


def window_commands(x):
    menu_path(x, "Window", "Zoom")
    x.wait(lambda: main_window(x).get("maximized"), "the window to be zoomed")
    settled(x)
    menu_path(x, "Window", "Zoom")
    x.wait(lambda: not main_window(x).get("maximized"), "the window back to its size")
    settled(x)
    menu_path(x, "Window", "Minimize")
    x.wait(lambda: main_window(x).get("minimized"), "the window to be minimised")
    restore(x)
    settled(x)
    menu_path(x, "Window", "Bring All to Front:")
    x.wait_focus(MAIN)
    menu_path(x, APP, "Hide Contavel")
    x.wait(lambda: main_window(x).get("minimized"), "the program to hide")
    restore(x)
    settled(x)


def quit_asks_before_edits_go(x):
    """Saved, edited again: Close and Quit ask; Cancel keeps the program, Don't Save ends it."""
    x.key("ctrl+s")
    answer_alert(x, "OK", expect=SAVED)
    x.click_row(MAIN, "listView", "Bob")
    x.key("Delete")
    answer_alert(x, "OK")
    wait_count(x, "Bob", 0)
    menu_path(x, "File", "Close")
    answer_alert(x, "Cancel", expect=QUESTION)
    x.key("ctrl+q")
    answer_alert(x, "Cancel", expect=QUESTION)
    time.sleep(0.5)
    if x.program.poll() is not None or x.window(MAIN) is None:
        x.fail("Cancel did not keep the program")
    menu_path(x, APP, "Quit Contavel")
    alert = x.wait_modal("the question", over=MAIN)["title"]
    if alert != QUESTION:
        x.fail("Quit asked \"%s\"" % alert)
    x.click(alert, "Don't Save")
    status = x.wait_exit(30)
    if status != 0 or "Sanitizer" in x.program_output():
        x.fail("Quit ended with status %d" % status)


def close_without_edits(x, port):
    """A fresh start: nothing edited, so Ctrl+N's panel and Ctrl+W's close ask nothing more."""
    start_editor(x, port)
    x.key("ctrl+n")
    expect_panel(x, "the new PC-fax file panel")
    x.key("ctrl+w")
    status = x.wait_exit(30)
    if status != 0 or "Sanitizer" in x.program_output():
        x.fail("Close ended with status %d" % status)


def scenario(x):
    os.makedirs(os.path.join(x.work, "home"), mode=0o700)
    peer, port = start_emulator(emulator, book, x.work)
    x.children.insert(0, peer)
    start_editor(x, port)
    the_bar_and_its_keys(x)
    tree_menus_with_an_empty_pasteboard(x)
    list_menu_copy_paste_undo(x)
    tree_paste_follows_the_pasteboard(x)
    membership_from_the_list_menu(x)
    delete_asks_first(x)
    edit_menu_to_the_list(x)
    tool_menu(x)
    view_columns_and_sort(x)
    toolbar_commands(x)
    text_field_editing(x)
    window_commands(x)
    quit_asks_before_edits_go(x)
    close_without_edits(x, port)


xsession.run_scenario(scenario)
