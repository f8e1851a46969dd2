"""Runs many command lines of a test driver (kel-image, kel-tiff, page-job) in one process with
its "batch" command; the sanitized start-up of a driver outweighs a small case."""

import subprocess


def run_batch(driver, commands, env=None):
    """(status, messages) of each command (a list of arguments): status is the command's exit
    code, or None for every command when the batch ended early (then messages is its stderr)."""
    lines = "".join("\t".join(command) + "\n" for command in commands)
    result = subprocess.run([driver, "batch"], input=lines.encode(), capture_output=True,
                            env=env)
    stderr = result.stderr.decode(errors="replace")
    statuses = [int(line[7:]) for line in result.stdout.decode().splitlines()
                if line.startswith("status ")]
    if result.returncode != 0 or len(statuses) != len(commands):
        return [(None, "batch ended early (exit %d): %s" % (result.returncode, stderr[-2000:]))
                ] * len(commands)
    messages, current = [], []
    for line in stderr.splitlines():
        if line.startswith("status "):
            messages.append("\n".join(current))
            current = []
        else:
            current.append(line)
    return list(zip(statuses, messages))
