#!/usr/bin/env bash
# Builds the release package dist/corvid-<version>.zip, laid out like the game
# directory: addons/corvid/dlls/ with both libraries, addons/corvid/corvid.cfg,
# addons/corvid/maps/example.cfg, the guides and the changelog.
#   bash scripts/package.sh
#     builds build32/ (corvid_mm_i386.so) and buildwin/ (corvid_mm.dll) as
#     scripts/test-all.sh does, then makes the zip from those two files.
#   bash scripts/package.sh --no-build [--so FILE] [--dll FILE] [--out DIR]
#     packs libraries already built (the package test uses this).
# The zip is written with python3's zipfile: no zip tool needed. Entries are in
# a fixed order with a fixed date, so the same inputs give the same bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=1
so="$CORVID_ROOT/$(target_dir i386)/corvid_mm_i386.so"
dll="$CORVID_ROOT/$(target_dir windows)/corvid_mm.dll"
out="$CORVID_ROOT/dist"
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0 ;;
    --so) so=$2; shift ;;
    --dll) dll=$2; shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: bash scripts/package.sh [--no-build] [--so FILE] [--dll FILE] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" -eq 1 ]; then
  check_prerequisites
  build_target i386
  build_target windows
fi

# The version the libraries report (corvid_version), from the one place it is set.
version=$(sed -n 's/^const char CORVID_VERSION\[\] = "\([^"]*\)";$/\1/p' "$CORVID_ROOT/src/base/config.cpp")
if [ -z "$version" ]; then
  echo "package: no CORVID_VERSION in src/base/config.cpp" >&2
  exit 1
fi
for file in "$so" "$dll"; do
  if [ ! -f "$file" ]; then
    echo "package: $file is missing (build it: source scripts/lib.sh; build_target i386 / windows)" >&2
    exit 1
  fi
done

mkdir -p "$out"
zip="$out/corvid-$version.zip"
python3 - "$zip" "$CORVID_ROOT" "$so" "$dll" <<'PY'
import os, sys, zipfile

zip_path, root, so, dll = sys.argv[1:5]
package = os.path.join(root, "scripts", "package")
# (name in the zip, file on disk), in the order they are written.
entries = [
    ("addons/corvid/dlls/corvid_mm.dll", dll),
    ("addons/corvid/dlls/corvid_mm_i386.so", so),
    ("addons/corvid/corvid.cfg", os.path.join(package, "addons/corvid/corvid.cfg")),
    ("addons/corvid/maps/example.cfg", os.path.join(package, "addons/corvid/maps/example.cfg")),
    ("addons/corvid/docs/operator.md", os.path.join(root, "docs/operator.md")),
    ("addons/corvid/docs/player.md", os.path.join(root, "docs/player.md")),
    ("addons/corvid/CHANGELOG.md", os.path.join(root, "CHANGELOG.md")),
]
folders = ["addons/", "addons/corvid/", "addons/corvid/dlls/", "addons/corvid/maps/", "addons/corvid/docs/"]
STAMP = (1980, 1, 1, 0, 0, 0)

temporary = zip_path + ".part"
with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
    for folder in folders:
        info = zipfile.ZipInfo(folder, STAMP)
        info.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(info, b"")
    for name, path in entries:
        with open(path, "rb") as source:
            data = source.read()
        info = zipfile.ZipInfo(name, STAMP)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data)
os.replace(temporary, zip_path)
PY
echo "== package $zip"
