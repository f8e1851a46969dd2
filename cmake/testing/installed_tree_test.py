#!/usr/bin/python3
"""The installed tree: `cmake --install` of this build into a fresh root lays out every
deliverable with its resources, and every deliverable runs from that root alone. Each installed
ELF file's RUNPATH is relative to its own folder ($ORIGIN) and finds every library of the root it
needs; each run is watched by the dynamic loader (LD_DEBUG=libs), and nothing it loads or even
tries lies in the build or source tree. The runs: the scan road (icahost and Vantriel against
the device emulator, one page to a PDF that qpdf checks), the editor's library check and its
passcode dialog's texts, the print dialog loading all four plug-ins (the direct-fax one with
Listernak), the settings host loading DialmoorZU, QuillmereZU's window, and Gantrel's namespace.

Arguments: cmake, the build tree, the source tree, the device emulator (a test peer, run from
the build tree in a process of its own).
"""
import glob
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile

cmake, build, source, emulator = sys.argv[1:5]
build, source = os.path.realpath(build), os.path.realpath(source)
sys.path.insert(0, os.path.join(source, "Contavel", "testing"))
import passcode_dialog  # noqa: E402

HOSTS = "System/Library/CoreServices"
LAYOUT = [
    "Frameworks/%s.framework/lib%s.so" % (n, n)
    for n in ("VORPELIXZU", "TELVARINZU", "QUANDRELZU", "Listernak")
] + [
    "Frameworks/QUANDRELZU.framework/Contents/Resources/en.lproj/Localizable.strings",
    "Frameworks/QUANDRELZU.framework/Contents/Resources/DeviceMatching.plist",
    "Frameworks/Listernak.framework/Contents/Info.plist",
    "Frameworks/Listernak.framework/Contents/Resources/en.lproj/Localizable.strings",
    "Image Capture/Devices/Vantriel.app/Contents/MacOS/Vantriel",
    "Image Capture/Devices/Vantriel.app/Contents/Frameworks/libVantrielCore.so",
    "Image Capture/Devices/Vantriel.app/Contents/Resources/DeviceInfo.plist",
    "Image Capture/Devices/Vantriel.app/Contents/Resources/en.lproj",
    "Applications/ContavelZU.app/Contents/Info.plist",
    "Applications/ContavelZU.app/Contents/MacOS/ContavelZU",
    "Applications/ContavelZU.app/Contents/Resources/en.lproj/Localizable.strings",
    "Applications/QuillmereZU.app/Contents/Info.plist",
    "Applications/QuillmereZU.app/Contents/MacOS/QuillmereZU",
    "Applications/QuillmereZU.app/Contents/Resources/en.lproj",
    "PreferencePanes/DialmoorZU.prefPane/Contents/Info.plist",
    "PreferencePanes/DialmoorZU.prefPane/Contents/MacOS/DialmoorZU",
    "PreferencePanes/DialmoorZU.prefPane/Contents/Resources",
    "Utilities/gantrel.app/Contents/Info.plist",
    "Utilities/gantrel.app/Contents/MacOS/Gantrel",
    "System/Library/Frameworks/CoreFoundation.framework/libplatform_cf.so",
    "System/Library/Frameworks/ICADevices.framework/ICADevices",
] + ["%s/%s" % (HOSTS, h) for h in ("icahost", "PrintDialogHost", "SettingsHost")]
PLUGINS = ("WatermarkRSLW", "AccountRSLW", "ImageOptionsRSLW", "tsrk730cdirectfax")
for plugin in PLUGINS:
    LAYOUT += ["PDEs/%s.plugin/Contents/%s" % (plugin, f)
               for f in ("Info.plist", "MacOS/" + plugin, "Resources")]

failures = []


def fail(text):
    print("FAIL:", text)
    failures.append(text)


def check_layout(root):
    for path in LAYOUT:
        if not os.path.exists(os.path.join(root, path)):
            fail("not installed: " + path)
    for name in ("VORPELIXZU", "TELVARINZU", "QUANDRELZU", "Listernak"):
        link = os.path.join(root, "Frameworks/%s.framework/%s" % (name, name))
        if not os.path.islink(link) or os.readlink(link) != "lib%s.so" % name:
            fail("%s is not a link to lib%s.so" % (link, name))


def elf_files(root):
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def dynamic_entries(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    runpath = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[([^\]]*)\]", out)
    return needed, [e for r in runpath for e in r.split(":") if e]


def check_runpaths(root):
    """Every RUNPATH entry is $ORIGIN-relative, and finds each library of the root needed."""
    ours = {os.path.basename(p) for p in elf_files(root)}
    for path in elf_files(root):
        needed, runpath = dynamic_entries(path)
        name = os.path.relpath(path, root)
        for entry in runpath:
            if not entry.startswith("$ORIGIN") or build in entry or source in entry:
                fail("%s: RUNPATH entry %s" % (name, entry))
        folders = [entry.replace("$ORIGIN", os.path.dirname(path)) for entry in runpath]
        for library in needed:
            if library in ours and not any(os.path.isfile(os.path.join(f, library))
                                           for f in folders):
                fail("%s: %s is not found through its RUNPATH %s" % (name, library, runpath))


class LoaderWatch:
    """LD_DEBUG=libs of one run and its children: every object loaded or tried."""

    def __init__(self, work, name):
        self.prefix = os.path.join(work, "ld-" + name)

    def env(self, base):
        env = dict(base, LD_DEBUG="libs", LD_DEBUG_OUTPUT=self.prefix)
        env.pop("LD_LIBRARY_PATH", None)
        return env

    def lines(self):
        for log in glob.glob(self.prefix + ".*"):
            with open(log, errors="replace") as f:
                yield from f

    def check(self, root, name, expected):
        loaded = set()
        for line in self.lines():
            if build in line or source + "/" in line:
                fail("%s: the loader looked into the build or source tree: %s" %
                     (name, line.strip()))
            found = re.search(r"calling init: (.+)$", line.rstrip("\n"))
            if found:
                loaded.add(os.path.realpath(found.group(1)))
        for relative in expected:
            if os.path.realpath(os.path.join(root, relative)) not in loaded:
                fail("%s: %s was not loaded from the root" % (name, relative))


def run(name, argv, work, root, env, expected_loads, timeout=120):
    watch = LoaderWatch(work, name)
    ran = subprocess.run(argv, env=watch.env(env), capture_output=True, text=True,
                         timeout=timeout)
    watch.check(root, name, expected_loads)
    return ran


def scan_road(root, work, env):
    params = os.path.join(work, "params.plist")
    area = {"ICAP_XRESOLUTION": {"value": 300}, "ICAP_PIXELTYPE": {"value": 2},
            "ICAP_BITDEPTH": {"value": 8}, "width": 1.0, "height": 1.0, "offsetX": 0,
            "offsetY": 0, "progressNotificationNoData": True,
            "document format": "com.adobe.pdf", "document extension": "pdf"}
    with open(params, "wb") as f:
        plistlib.dump({"userScanArea": area}, f)
    peer, port = start_emulator(work)
    pdf = os.path.join(work, "scan.pdf")
    try:
        ran = run("scan", [os.path.join(root, HOSTS, "icahost"),
                           os.path.join(root, "Image Capture/Devices/Vantriel.app/Contents/MacOS/Vantriel"),
                           "open-net", "Bench RK730", "127.0.0.1:" + port, "(Tessaline RK730 tq)",
                           "set-params", params, "start", "copy-object", pdf, "close", "end"],
                  work, root, env,
                  ["Frameworks/VORPELIXZU.framework/libVORPELIXZU.so",
                   "Frameworks/TELVARINZU.framework/libTELVARINZU.so",
                   "Image Capture/Devices/Vantriel.app/Contents/Frameworks/libVantrielCore.so"])
    finally:
        peer.kill()
        peer.wait()
    if ran.returncode != 0 or "copy-object: 0" not in ran.stdout.splitlines():
        fail("scan road: status %d\n%s\n%s" % (ran.returncode, ran.stdout[-2000:],
                                              ran.stderr[-3000:]))
        return
    checked = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    if checked.returncode != 0:
        fail("scan road: qpdf --check: " + checked.stdout + checked.stderr)


def start_emulator(work):
    out_path = os.path.join(work, "scan-emulator.out")
    with open(out_path, "w") as out:
        peer = subprocess.Popen([emulator, "--log", os.path.join(work, "scan-commands.log")],
                                stdout=out, stderr=subprocess.STDOUT)
    return peer, passcode_dialog.wait_for_port(out_path, peer)


def gantrel(root, work, env):
    ran = run("gantrel", [os.path.join(root, "Utilities/gantrel.app/Contents/MacOS/Gantrel")],
              work, root, env, [])
    if ran.returncode != 0 or not re.fullmatch(r"<Namespace>http://[^<]+/2009/09/aio-svc"
                                               r"</Namespace>\n", ran.stdout):
        fail("Gantrel: status %d, output %r" % (ran.returncode, ran.stdout))


def editor(root, work, env):
    watch = LoaderWatch(work, "editor")
    folder = os.path.join(work, "editor")
    os.makedirs(folder)
    program = os.path.join(root, "Applications/ContavelZU.app/Contents/MacOS/ContavelZU")
    for failure in passcode_dialog.check(program, emulator,
                                         os.path.join(source, "testdata/abook/book.bin"),
                                         folder, watch.env(env)):
        fail("editor: " + failure)
    watch.check(root, "editor", ["Frameworks/QUANDRELZU.framework/libQUANDRELZU.so",
                                 "Frameworks/TELVARINZU.framework/libTELVARINZU.so"])


def print_dialog(root, work, env):
    """A PPD naming the four plug-ins; the dialog prints to a file without a window."""
    with open(os.path.join(source, "testdata/fax/fax.ppd"), encoding="latin-1") as f:
        ppd = f.read()
    names = "".join('*APDialogExtension: "/Library/Printers/KORVALEN/PDEs/%s.plugin"\n' % p
                    for p in PLUGINS)
    ppd = re.sub(r'^\*APDialogExtension: .*\n', "", ppd, flags=re.M)
    ppd = ppd.replace("*cupsVersion:", names + "*cupsVersion:", 1)
    path = os.path.join(work, "four.ppd")
    with open(path, "w", encoding="latin-1") as f:
        f.write(ppd)
    ran = run("print", [os.path.join(root, HOSTS, "PrintDialogHost"), "--ppd", path,
                        "--printer-id", "F", "--device-uri", "socket://127.0.0.1:9100",
                        "--destination", "file", "--output", os.path.join(work, "out.pdf"),
                        "--summary", os.path.join(work, "summary.txt"), "--no-window"],
              work, root, dict(env, QT_QPA_PLATFORM="offscreen"),
              ["PDEs/%s.plugin/Contents/MacOS/%s" % (p, p) for p in PLUGINS] +
              ["Frameworks/Listernak.framework/libListernak.so",
               "System/Library/Frameworks/CoreFoundation.framework/libplatform_cf.so"])
    if "skipped" in ran.stderr:
        fail("print dialog: " + ran.stderr[-3000:])


def scripted(name, argv, script, work, root, env, expected):
    path = os.path.join(work, name + ".script")
    with open(path, "w") as f:
        f.write(script)
    ran = run(name, argv, work, root, dict(env, UI_SCRIPT=path, QT_QPA_PLATFORM="offscreen"),
              expected, timeout=60)
    if ran.returncode != 0:
        fail("%s: status %d\n%s" % (name, ran.returncode, ran.stderr[-3000:]))


def main():
    work = tempfile.mkdtemp(prefix="mfp-installed-")
    root = os.path.join(work, "root")
    try:
        installed = subprocess.run([cmake, "--install", build, "--prefix", root],
                                   capture_output=True, text=True)
        if installed.returncode != 0:
            fail("cmake --install: " + installed.stdout[-2000:] + installed.stderr)
            return 1
        check_layout(root)
        check_runpaths(root)
        home = os.path.join(work, "home")
        for folder in ("home", "tmp", "run"):
            os.makedirs(os.path.join(work, folder))
        os.chmod(os.path.join(work, "run"), 0o700)
        env = dict(os.environ, MFP_INSTALL_ROOT=root, HOME=home, TMPDIR=os.path.join(work, "tmp"),
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        scan_road(root, work, env)
        gantrel(root, work, env)
        editor(root, work, env)
        print_dialog(root, work, env)
        scripted("settings", [os.path.join(root, HOSTS, "SettingsHost"), "--pane", "DialmoorZU"],
                 'wait "Scanner Settings"\nquit\n', work, root, env,
                 ["PreferencePanes/DialmoorZU.prefPane/Contents/MacOS/DialmoorZU"])
        scripted("quillmere",
                 [os.path.join(root, "Applications/QuillmereZU.app/Contents/MacOS/QuillmereZU")],
                 "wait Quillmere\nquit\n", work, root, env, [])
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)
    print("installed tree: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
