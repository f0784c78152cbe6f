#!/usr/bin/env python3
"""The plugin's own cost in a callgrind output file: the instructions of every
function in the plugin's object, plus the whole cost of each call those
functions make into a system library (the C library, libm, libstdc++, the
loader); calls into the simulator (the engine) are left out. Functions whose
source file lies under src/movement/ are counted apart: the movement step.

    callgrind_plugin_cost.py OUT_FILE [--plugin-object SUBSTRING] [--json]
    callgrind_plugin_cost.py --compare SHORT_FILE SHORT_FRAMES LONG_FILE LONG_FRAMES PLAYERS

The second form reports per player-frame from two runs that differ only in
their number of frames, so start-up and connects cancel out. The files must be
written with --compress-strings=no --compress-pos=no.
"""
import json
import re
import sys
from collections import defaultdict

SYSTEM_LIBRARIES = re.compile(r"/(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^/]*)\.so")


def parse(path, plugin_marker):
    own = defaultdict(int)        # plugin function -> its own instructions plus its library calls
    library = defaultdict(int)    # library function called from the plugin -> inclusive cost
    movement_functions = set()
    ob = fl = fn = None
    cob = cfn = None
    after_calls = False
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                if fn is None or ob is None:
                    after_calls = False
                    continue
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                in_plugin = plugin_marker in ob
                if after_calls:
                    callee_object = cob if cob is not None else ob
                    if in_plugin and SYSTEM_LIBRARIES.search(callee_object):
                        own[fn] += cost
                        library[cfn] += cost
                    after_calls = False
                    cob = cfn = None
                elif in_plugin:
                    own[fn] += cost
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                ob = value
            elif key == "fl":
                fl = value
            elif key == "fn":
                fn = value
                if ob and plugin_marker in ob and fl and "/src/movement/" in fl:
                    movement_functions.add(fn)
            elif key == "cob":
                cob = value
            elif key == "cfn":
                cfn = value
            elif key == "calls":
                after_calls = True
    return own, library, movement_functions


def totals(own, movement_functions):
    movement = sum(cost for name, cost in own.items() if name in movement_functions)
    return sum(own.values()), movement


def per_player_frame(short, long, frames, players, top=12):
    """Report lines for the difference of two parses."""
    scale = 1.0 / (frames * players)
    own = {name: long[0].get(name, 0) - short[0].get(name, 0) for name in set(long[0]) | set(short[0])}
    library = {name: long[1].get(name, 0) - short[1].get(name, 0) for name in set(long[1]) | set(short[1])}
    movement_functions = long[2] | short[2]
    total, movement = totals(own, movement_functions)
    rest = total - movement
    lines = [
        "plugin's own instructions per player-frame: %.0f" % (total * scale),
        "  without the movement step: %.0f" % (rest * scale),
        "  the movement step (one command a player-frame): %.0f" % (movement * scale),
        "  C-library calls among them: %.0f" % (sum(library.values()) * scale),
        "C-library functions the plugin calls, per player-frame:",
    ]
    for name, cost in sorted(library.items(), key=lambda item: -item[1])[:top]:
        if cost > 0:
            lines.append("  %-40s %8.1f  %4.1f%%" % (name[:40], cost * scale, 100.0 * cost / total if total else 0))
    lines.append("plugin functions (own instructions and their C-library calls), per player-frame:")
    for name, cost in sorted(own.items(), key=lambda item: -item[1])[:top]:
        if cost > 0:
            mark = " (movement)" if name in movement_functions else ""
            lines.append("  %-40s %8.1f%s" % (name[:40], cost * scale, mark))
    return lines


def main(argv):
    if len(argv) == 7 and argv[1] == "--compare":
        short_frames, long_frames, players = int(argv[3]), int(argv[5]), int(argv[6])
        short = parse(argv[2], "corvid-plugin-")
        long = parse(argv[4], "corvid-plugin-")
        for line in per_player_frame(short, long, long_frames - short_frames, players):
            print(line)
        return 0
    args = [a for a in argv[1:] if not a.startswith("--")]
    marker = "corvid-plugin-"
    if "--plugin-object" in argv:
        marker = argv[argv.index("--plugin-object") + 1]
        args.remove(marker)
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    own, library, movement_functions = parse(args[0], marker)
    if not own:
        print("no function of an object matching %r in %s" % (marker, args[0]), file=sys.stderr)
        return 1
    total, movement = totals(own, movement_functions)
    result = {
        "total": total,
        "movement": movement,
        "functions": dict(own),
        "library": dict(library),
        "movement_functions": sorted(movement_functions),
    }
    if "--json" in argv:
        json.dump(result, sys.stdout)
    else:
        print("plugin instructions %d (movement step %d, the rest %d)" % (total, movement, total - movement))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
