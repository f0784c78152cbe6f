#!/usr/bin/env python3
"""corvid-sim --server DIR reads a server's folder and never writes into it:
the folder (and the folder around it) is the same, file by file, after a run
whose scenario writes files, as before.

usage: check_server_folder.py SIM PLUGIN DIR SCENARIO
"""
import hashlib
import os
import subprocess
import sys


def listing(root):
    """Every entry under root: path, kind, mode, size and content hash."""
    entries = []
    for folder, dirs, files in os.walk(root, followlinks=False):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entry = [os.path.relpath(path, root), info.st_mode, info.st_size, info.st_mtime_ns]
            if os.path.islink(path):
                entry.append("-> " + os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    entry.append(hashlib.sha256(f.read()).hexdigest())
            entries.append(entry)
    return entries


def main():
    sim, plugin, folder, scenario = sys.argv[1:5]
    around = os.path.dirname(os.path.abspath(folder))
    before = listing(around)
    result = subprocess.run([sim, "--strict", "--plugin", plugin, "--server", folder, scenario],
                            capture_output=True, text=True, timeout=300)
    after = listing(around)
    if result.returncode != 0:
        print(result.stdout[-4000:] + result.stderr[-3000:])
        print("FAIL: the run failed (status %d)" % result.returncode)
        return 1
    if before != after:
        changed = [e for e in after if e not in before] + [e for e in before if e not in after]
        print("FAIL: the server folder changed: %s" % changed[:10])
        return 1
    print("%s unchanged after the run (%d entries)" % (around, len(after)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
