#!/usr/bin/env bash
# Builds the plugin three ways (see lib.sh): build/ (native), build32/
# (corvid_mm_i386.so) and buildwin/ (corvid_mm.dll).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

check_prerequisites
build_target native
build_target i386
build_target windows

echo "== plugin binaries"
ls -l "$CORVID_ROOT/build32/corvid_mm_i386.so" "$CORVID_ROOT/buildwin/corvid_mm.dll"
