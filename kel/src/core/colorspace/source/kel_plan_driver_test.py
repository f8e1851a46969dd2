"""kel-image plan against the tabled plans: python3 kel_plan_driver_test.py KEL_IMAGE PLAN_CSV."""

import subprocess
import sys


def main():
    kel_image, table = sys.argv[1], sys.argv[2]
    with open(table) as f:
        expected = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    result = subprocess.run([kel_image, "plan"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("kel-image plan: exit %d\n%s" % (result.returncode, result.stderr))
    printed = result.stdout.splitlines()
    if printed[:1] and not printed[0].startswith("gray,gray,8,"):
        sys.exit("kel-image plan: the first line is not the gray to gray plan: " + printed[0])
    wrong = [(want, got) for want, got in zip(expected, printed) if want != got]
    for want, got in wrong[:10]:
        print("expected %s\n     got %s" % (want, got))
    if wrong or len(printed) != len(expected):
        sys.exit("kel-image plan: %d of %d lines differ, %d printed"
                 % (len(wrong), len(expected), len(printed)))
    print("kel-image plan: %d plans as tabled" % len(expected))


if __name__ == "__main__":
    main()
