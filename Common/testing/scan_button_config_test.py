"""The scan-button settings from outside: plistlib writes the domain, the probe changes it,
plistlib reads it back. Usage: scan_button_config_test.py PROBE"""
import os
import plistlib
import subprocess
import sys
import tempfile

DOMAIN = "com.korvalen.nd.loomfield.app.QuillmereZU"


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        env = dict(os.environ, HOME=root, XDG_DATA_HOME=os.path.join(root, "data"))
        path = os.path.join(root, "data", "Preferences", DOMAIN + ".plist")
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            plistlib.dump({"ConfigVersion": "1.0", "Output folder": "/srv/old",
                           "Open application": True, "Foreign": {"kept": [1, "two"]}}, f)
        folder = os.path.join(root, "F")
        os.mkdir(folder)
        run = subprocess.run([probe, folder], env=env, capture_output=True, text=True)
        assert run.returncode == 0, run
        assert run.stdout == "read YES\n", run.stdout
        with open(path, "rb") as f:
            domain = plistlib.load(f)
        assert domain == {"ConfigVersion": "2.0", "Output folder": folder,
                          "Open application": False, "Foreign": {"kept": [1, "two"]}}, domain
    print("ok")


if __name__ == "__main__":
    main()
