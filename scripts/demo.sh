#!/usr/bin/env bash
# Builds the plugin binaries, then runs the demo scenario in the simulator:
#   build/sim/corvid-sim examples/demo.scn
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

bash "$CORVID_ROOT/scripts/build-all.sh"

sim="$CORVID_ROOT/build/sim/corvid-sim"
scenario="$CORVID_ROOT/examples/demo.scn"
if [ ! -x "$sim" ]; then
  echo "demo: the simulator $sim was not built (is sim/ complete in this tree?)" >&2
  exit 1
fi
if [ ! -f "$scenario" ]; then
  echo "demo: the scenario $scenario is missing" >&2
  exit 1
fi
echo "== $sim examples/demo.scn"
cd "$CORVID_ROOT"
exec "$sim" examples/demo.scn
