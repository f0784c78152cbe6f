#!/bin/sh
# run-wine.sh PREFIX --init                 create the Wine prefix (once per build tree)
# run-wine.sh PREFIX PROGRAM.exe [FILE...]   run a Windows program; FILE arguments are
#                                           host paths, handed over as Z:\ paths
# A private prefix in the build tree keeps the user's own ~/.wine out of it. No
# display is needed: nothing here opens a window.
set -eu

prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# Wine links the prefix's user folders to $HOME; CI may not set one.
export HOME="${HOME:-$prefix.home}"
# No Mono or Gecko download prompts while the prefix is set up.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY || true

if ! command -v wine >/dev/null 2>&1; then
  echo "wine is not installed (apt-get install wine wine32)" >&2
  exit 1
fi

# wineserver lingers a few seconds after the last program; keep it off our
# output so CTest does not wait for it.
start_server() {
  wineserver -p3 </dev/null >/dev/null 2>&1 || true
}

if [ "${1:-}" = "--init" ]; then
  if [ -f "$prefix/system.reg" ]; then
    echo "wine prefix ready: $prefix"
    exit 0
  fi
  mkdir -p "$prefix"
  start_server
  # The first start of a new prefix takes a while (registry, fake system DLLs).
  wineboot --init </dev/null >"$prefix.init.log" 2>&1 || {
    echo "wineboot failed; see $prefix.init.log" >&2
    exit 1
  }
  wineserver -w
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wineboot did not create $prefix" >&2
    exit 1
  fi
  echo "wine prefix created: $prefix"
  exit 0
fi

program=$1
shift
args=""
for file in "$@"; do
  # /a/b/c.dll -> Z:\a\b\c.dll (Z: is the host's root in every prefix)
  args="$args Z:$(printf '%s' "$file" | tr '/' '\\')"
done
start_server
# Wine's helper processes outlive the program; they get a file, not CTest's pipe.
output=$(mktemp)
status=0
# shellcheck disable=SC2086  # the converted paths contain no blanks
wine "$program" $args </dev/null >"$output" 2>&1 || status=$?
cat "$output"
rm -f "$output"
exit "$status"
