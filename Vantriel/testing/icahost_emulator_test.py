"""The module under the cross-process host opens the emulator as a network device, hands over
its properties and parameters, refuses a second session, closes and exits with the host."""
import os
import plistlib
import re
import subprocess
import sys
import tempfile
import threading


def start_emulator(path):
    emulator = subprocess.Popen([path], stdout=subprocess.PIPE, text=True)
    found = {}

    def read_port():
        for line in emulator.stdout:
            match = re.match(r"listening on 127\.0\.0\.1 port (\d+)", line)
            if match:
                found["port"] = int(match.group(1))
                return

    reader = threading.Thread(target=read_port, daemon=True)
    reader.start()
    reader.join(20)
    if "port" not in found:
        emulator.kill()
        sys.exit("the emulator did not answer")
    return emulator, found["port"]


def main():
    icahost, vantriel, emulator_path, vorpelix, telvarin = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as root:
        for name, target in (("VORPELIXZU", vorpelix), ("TELVARINZU", telvarin)):
            folder = os.path.join(root, "Frameworks", name + ".framework")
            os.makedirs(folder)
            os.symlink(target, os.path.join(folder, name))
        props = os.path.join(root, "props.plist")
        params = os.path.join(root, "params.plist")
        emulator, port = start_emulator(emulator_path)
        try:
            env = dict(os.environ, MFP_INSTALL_ROOT=root)
            run = subprocess.run(
                [icahost, vantriel, "open-net", "Bench RK730", f"127.0.0.1:{port}",
                 "(Tessaline RK730 tq)", "props", props, "get-params", params, "open-session",
                 "open-session", "message", "btn?", "4", "close-session", "close", "end"],
                env=env, capture_output=True, text=True, timeout=90)
        finally:
            emulator.terminate()
            emulator.wait(10)
        print(run.stdout)
        assert run.returncode == 0, run.stderr[-4000:]
        lines = run.stdout.splitlines()
        assert "open-net: 0 (Bench RK730)" in lines, lines
        assert lines.count("open-session: 0") == 1 and "open-session: -9921" in lines, lines
        assert "message: 0" in lines and "close: 0" in lines and "module exit: 0" in lines, lines
        with open(props, "rb") as f:
            properties = plistlib.load(f)
        assert properties["supportsICARawFileFormat"] == 1
        assert properties["ICAUserAssignedDeviceNameKey"] == "Bench RK730"
        assert "Buttons" in properties
        with open(params, "rb") as f:
            device = plistlib.load(f)["device"]
        records = [v for v in device.values() if isinstance(v, dict)]
        assert records and all(r["type"].startswith("TWON_") for r in records), device


if __name__ == "__main__":
    main()
