"""Black-box runs of `lstk usb-inquiry`: the emulator over the USB double, a stalled data phase,
and the system's USB stack with no printer attached."""
import subprocess
import sys
import time
import unittest

LSTK = sys.argv.pop(1)


def run(*args, timeout=60):
    return subprocess.run([LSTK, "usb-inquiry", *args], capture_output=True, text=True,
                          timeout=timeout)


class UsbInquiry(unittest.TestCase):
    def test_prints_the_emulators_vendor_product_and_revision(self):
        done = run("--product", "RK730 bench")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "vendor KORVALEN\nproduct RK730 bench\nrevision 1.00\n")

    def test_stalled_data_phase_clears_bulk_in_then_bulk_out(self):
        done = run("--stall", "data")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout,
                         "result 0xe000404f\nclear-halt 0x82\nclear-halt 0x01\n")

    def test_real_stack_without_printer_gives_status_3(self):
        start = time.monotonic()
        done = run("--real", timeout=40)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout, "configuration status 3\n")
        self.assertLess(time.monotonic() - start, 20)

    def test_unknown_arguments_are_refused(self):
        self.assertEqual(run("--stall", "header").returncode, 2)


if __name__ == "__main__":
    unittest.main()
