#!/usr/bin/env python3
"""Builds the release package from the given libraries with scripts/package.sh
and checks it: the Metamod layout, nothing more and nothing less, the zip's
integrity, and every file byte for byte the one it was made from (the two
libraries the build trees produced above all)."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="source tree")
    parser.add_argument("--so", required=True, help="the built corvid_mm_i386.so")
    parser.add_argument("--dll", required=True, help="the built corvid_mm.dll")
    parser.add_argument("--work", required=True, help="scratch folder (emptied first)")
    args = parser.parse_args()

    problems = []
    for library in (args.so, args.dll):
        if not os.path.isfile(library):
            print(f"missing {library}: build it first (source scripts/lib.sh; build_target i386, build_target windows)")
            return 1

    shutil.rmtree(args.work, ignore_errors=True)
    out = os.path.join(args.work, "dist")

    def package():
        subprocess.run(["bash", os.path.join(args.root, "scripts", "package.sh"), "--no-build",
                        "--so", args.so, "--dll", args.dll, "--out", out], check=True)

    package()
    with open(os.path.join(args.root, "src", "base", "config.cpp"), encoding="utf-8") as source:
        version = re.search(r'^const char CORVID_VERSION\[\] = "([^"]+)";$', source.read(), re.M).group(1)
    zip_path = os.path.join(out, f"corvid-{version}.zip")
    if not os.path.isfile(zip_path):
        print(f"no {zip_path}; the folder holds {os.listdir(out)}")
        return 1

    sources = {
        "addons/corvid/dlls/corvid_mm.dll": args.dll,
        "addons/corvid/dlls/corvid_mm_i386.so": args.so,
        "addons/corvid/corvid.cfg": os.path.join(args.root, "scripts/package/addons/corvid/corvid.cfg"),
        "addons/corvid/maps/example.cfg": os.path.join(args.root, "scripts/package/addons/corvid/maps/example.cfg"),
        "addons/corvid/docs/operator.md": os.path.join(args.root, "docs/operator.md"),
        "addons/corvid/docs/player.md": os.path.join(args.root, "docs/player.md"),
        "addons/corvid/CHANGELOG.md": os.path.join(args.root, "CHANGELOG.md"),
    }
    folders = {"addons/", "addons/corvid/", "addons/corvid/dlls/", "addons/corvid/maps/", "addons/corvid/docs/"}

    with zipfile.ZipFile(zip_path) as archive:
        bad = archive.testzip()
        if bad:
            problems.append(f"damaged entry {bad}")
        names = set(archive.namelist())
        for name in sorted(names - set(sources) - folders):
            problems.append(f"unexpected entry {name}")
        for name in sorted((set(sources) | folders) - names):
            problems.append(f"missing entry {name}")
        unpacked = os.path.join(args.work, "unpacked")
        archive.extractall(unpacked)

    for name, source in sources.items():
        path = os.path.join(unpacked, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as got, open(source, "rb") as want:
            if got.read() != want.read():
                problems.append(f"{name} is not byte for byte {source}")

    # The libraries are the version the zip is named after.
    for name in ("addons/corvid/dlls/corvid_mm.dll", "addons/corvid/dlls/corvid_mm_i386.so"):
        with open(os.path.join(unpacked, name), "rb") as library:
            if version.encode() + b"\0" not in library.read():
                problems.append(f"{name} does not carry the version {version}")

    # The same inputs give the same bytes.
    with open(zip_path, "rb") as first:
        first_bytes = first.read()
    package()
    with open(zip_path, "rb") as second:
        if second.read() != first_bytes:
            problems.append("a second run made a different zip")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{zip_path}: {len(sources)} files in the Metamod layout, libraries as built")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
