#!/usr/bin/env bash
# The busy server's deterministic figures, measured under callgrind: the
# plugin's own instructions per player-frame (its code and the C-library calls
# it makes, not the engine's), the movement step apart, and the by-name
# variable look-ups per frame. The busy server (sim/busy_server.h) runs twice,
# for two lengths a whole number of schedule cycles apart, so start-up and
# connects cancel out of the difference. Needs valgrind; takes a few minutes.
#   bash scripts/callgrind-frame.sh [BUILD_DIR]    (default: build/, built first)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
check_prerequisites valgrind || exit 1

dir=${1:-$CORVID_ROOT/build}
if [ $# -eq 0 ]; then
  build_target native || exit 1
fi
run=$dir/bench/busy_frame_run
[ -x "$run" ] || { echo "no $run: build the tree first" >&2; exit 1; }

short=400  # frames; both lengths are whole cycles of the schedule (BUSY_CYCLE_FRAMES)
long=800
players=32
work=$(mktemp -d /tmp/corvid-callgrind-XXXXXX)
trap 'rm -rf "$work"' EXIT

for frames in $short $long; do
  echo "== callgrind: $frames frames"
  if ! valgrind --tool=callgrind --callgrind-out-file="$work/out.$frames" --compress-strings=no \
      --compress-pos=no "$run" --frames "$frames" >"$work/run.$frames" 2>"$work/valgrind.$frames"; then
    cat "$work/valgrind.$frames" >&2
    echo "FAILED: busy_frame_run under callgrind" >&2
    exit 1
  fi
done

echo "== busy server, $players players, every feature on; frames $long less $short"
python3 "$CORVID_ROOT/scripts/callgrind_plugin_cost.py" --compare "$work/out.$short" "$short" \
  "$work/out.$long" "$long" "$players" || exit 1
grep -E "^by-name variable look-ups per frame" "$work/run.$long"
echo "engine calls per frame ($long frames):"
sed -n '/^engine calls per frame, by slot:/,$p' "$work/run.$long" | tail -n +2
