#!/usr/bin/env python3
"""corvid-sim --interactive: lines piped in one at a time are each played at
once (the transcript of a line arrives before the next line is sent), a
wrong line is reported and the session goes on, a text block spans lines.

usage: check_interactive.py SIM PLUGIN
"""
import select
import subprocess
import sys

TIMEOUT = 30  # seconds to wait for a line's part of the transcript


def fail(message, output=""):
    print("FAIL: " + message)
    if output:
        print("---- output so far\n" + output)
    sys.exit(1)


def main():
    sim, plugin = sys.argv[1:3]
    process = subprocess.Popen([sim, "--strict", "--plugin", plugin, "--interactive"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    output = b""

    def send_and_wait(line, wanted):
        # The next line goes in only after this one's effect came out.
        nonlocal output
        process.stdin.write((line + "\n").encode())
        process.stdin.flush()
        while wanted.encode() not in output:
            ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
            if not ready:
                fail("no %r after %r within %d s" % (wanted, line, TIMEOUT), output.decode(errors="replace"))
            chunk = process.stdout.read1(65536) if hasattr(process.stdout, "read1") else process.stdout.read(1)
            if not chunk:
                fail("the simulator ended early", output.decode(errors="replace"))
            output += chunk

    steps = [
        ("file addons/corvid/corvid.cfg <<END", None),
        ("corvid_addcvarlock cl_lw 1", None),
        ("END", None),
        ("map 2fort 30", "level 2fort starts"),
        ("connect Alice", "connected as \"Alice\""),
        ("clientvar Alice cl_lw 0", None),
        ("cmd Alice timeleft", "timeleft on this map: "),
        ("fly Alice", None),
        ("server corvid_mapvotetime", "\"corvid_mapvotetime\" is \"120\""),
        ("expect clientvar Alice cl_lw 1", None),
        ("frame", "(console sets) \"cl_lw\" = \"1\""),
        ("expect clientvar Alice cl_lw 1", None),
        ("server meta list", "corvid utils v2  RUN"),
    ]
    for line, wanted in steps:
        if wanted is None:
            process.stdin.write((line + "\n").encode())
            process.stdin.flush()
        else:
            send_and_wait(line, wanted)
    rest, errors = process.communicate(b"quit\nmap never_played\n", timeout=TIMEOUT)
    output += rest
    text, errors = output.decode(errors="replace"), errors.decode(errors="replace")
    # The wrong line (the 8th) is named and skipped; the unmet expectation before
    # the frame is reported; the lines after "quit" are not read.
    if "<stdin>:8: unknown action \"fly\"" not in errors:
        fail("the wrong line is not reported by line: " + errors)
    if "<stdin>:10: expect clientvar Alice cl_lw 1" not in errors:
        fail("the unmet expectation is not reported: " + errors)
    if "never_played" in text:
        fail("a line after quit was played", text)
    if process.returncode != 1:
        fail("exit status %d, not 1 (an expectation failed)" % process.returncode, text + errors)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
