#!/usr/bin/env python3
"""The --screens page: its structure (always), and with --browser where a
headless Chromium draws each HUD text (skipped, exit 77, without one).

usage: check_screens.py SIM PLUGIN SCENARIO [--browser]
"""
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
FRAME_W, FRAME_H = 640, 480   # the page's 4:3 frame, in CSS pixels
TOLERANCE = 1.5               # pixels


class Page(html.parser.HTMLParser):
    """Collects the moments, players, HUD blocks, chat lines and menus."""

    def __init__(self):
        super().__init__()
        self.moments = []          # [{label, players: {name: {hud: [...], chat: [...], menu: str|None}}}]
        self.external = []         # any reference leaving the page
        self.stack = []
        self.player = None
        self.capture = None        # (list, key) where text goes
        self.text = ""

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        cls = a.get("class", "")
        for key in ("src", "href"):
            if key in a and not a[key].startswith("#"):
                self.external.append(a[key])
        if tag in ("link", "script", "img", "iframe"):
            self.external.append(tag)
        if tag == "section" and cls == "moment":
            self.moments.append({"label": a.get("data-label"), "players": {}})
        elif tag == "figure" and cls == "player":
            self.player = {"hud": [], "chat": [], "menu": None}
            self.moments[-1]["players"][a["data-player"]] = self.player
        elif tag == "div" and cls == "hud":
            self.player["hud"].append({"channel": int(a["data-channel"]), "x": float(a["data-x"]),
                                       "y": float(a["data-y"]), "rgb": a["data-rgb"], "lines": []})
        elif tag == "div" and cls == "chatline":
            self.player["chat"].append("")
            self.capture = "chat"
        elif tag == "div" and cls == "menu":
            self.player["menu"] = []
        elif tag == "div" and cls == "line":
            if self.player["menu"] is not None and self.stack and self.stack[-1] == "menu":
                self.player["menu"].append("")
                self.capture = "menu"
            else:
                self.player["hud"][-1]["lines"].append("")
                self.capture = "hud"
        self.stack.append(cls)

    def handle_endtag(self, tag):
        if self.stack:
            self.stack.pop()
        if tag == "div":
            self.capture = None

    def handle_data(self, data):
        if self.capture == "chat":
            self.player["chat"][-1] += data
        elif self.capture == "menu":
            self.player["menu"][-1] += data
        elif self.capture == "hud":
            self.player["hud"][-1]["lines"][-1] += data


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def run_sim(sim, plugin, scenario, page_path):
    result = subprocess.run([sim, "--strict", "--plugin", plugin, "--screens", page_path, scenario],
                            capture_output=True, text=True, timeout=300)
    expect(result.returncode == 0, "the simulator failed:\n" + result.stderr[-3000:])


def check_structure(page_text):
    page = Page()
    page.feed(page_text)
    expect(page_text.startswith("<!DOCTYPE html>"), "no doctype")
    expect(not page.external, "the page is not self-contained: %s" % page.external)
    labels = [m["label"] for m in page.moments]
    expect(labels == ["HUDs, chat and a menu", "end of the run"], "moments: %s" % labels)
    shot = page.moments[0]["players"]
    expect(sorted(shot) == ["Alice", "Bob", "Carol"], "players (bots have no screen): %s" % sorted(shot))

    def hud(player, y):
        found = [h for h in shot[player]["hud"] if abs(h["y"] - y) < 1e-3 and h["lines"][0].strip()]
        expect(found, "%s has no HUD text at y %s: %s" % (player, y, shot[player]["hud"]))
        return found[0]

    status = hud("Alice", 0.5)
    expect(status["lines"][0].startswith("[ timeleft - "), "Alice's status block: %s" % status)
    expect(len(status["lines"]) == 3, "the status block has its three lines: %s" % status)
    expect(hud("Alice", -1.0)["lines"][0].startswith("[ speed - "), "Alice's speedometer")
    bob = hud("Bob", 0.1)
    expect(bob["x"] == -1.0 and bob["rgb"] == "255,160,0", "Bob's status block: %s" % bob)
    expect(hud("Bob", -0.2)["x"] == -0.1, "Bob's speedometer")
    carol = hud("Carol", 0.7)
    expect(carol["x"] == 0.7 and carol["rgb"] == "0,255,0", "Carol's status block: %s" % carol)

    expect(shot["Alice"]["chat"] == ["Bob: hello <all> & friends", "(TEAM) [+100 @200] Alice: blue only"],
           "Alice's chat: %s" % shot["Alice"]["chat"])
    expect(shot["Bob"]["chat"] == ["Bob: hello <all> & friends"], "Bob does not see blue's team chat")
    expect(shot["Carol"]["menu"] == ["Pick one:", "1. Extend", "2. Well"], "Carol's menu: %s" % shot["Carol"]["menu"])
    expect(shot["Alice"]["menu"] is None, "Alice has no menu")
    expect(page.moments[1]["players"]["Carol"]["menu"] is None, "the answered menu is closed at the end")
    return page


# Added to a copy of the page: each HUD block's and line's box relative to its frame.
MEASURE = """
<script>
const out = [];
document.querySelectorAll('section.moment').forEach((moment, m) => {
  moment.querySelectorAll('figure.player').forEach(figure => {
    // The frame's inside (its border left out), where the texts are placed.
    const screen = figure.querySelector('.screen');
    const outer = screen.getBoundingClientRect();
    const frame = {left: outer.left + screen.clientLeft, top: outer.top + screen.clientTop,
                   width: screen.clientWidth, height: screen.clientHeight};
    figure.querySelectorAll('.hud').forEach(hud => {
      const box = hud.getBoundingClientRect();
      const lines = [...hud.querySelectorAll('.line')].map(line => {
        const range = document.createRange();
        range.selectNodeContents(line);
        const r = range.getBoundingClientRect();
        return {left: r.left - frame.left, right: r.right - frame.left, width: r.width};
      });
      out.push({moment: m, player: figure.dataset.player, x: parseFloat(hud.dataset.x), y: parseFloat(hud.dataset.y),
                rgb: hud.dataset.rgb, color: getComputedStyle(hud).color,
                frame: {width: frame.width, height: frame.height},
                left: box.left - frame.left, right: box.right - frame.left,
                top: box.top - frame.top, bottom: box.bottom - frame.top, lines});
    });
  });
});
const pre = document.createElement('pre');
pre.id = 'measured';
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>
"""


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def near(a, b):
    return abs(a - b) <= TOLERANCE


def check_in_browser(browser, page_text, work):
    measured_page = os.path.join(work, "measured.html")
    with open(measured_page, "w", encoding="utf-8") as f:
        f.write(page_text.replace("</body>", MEASURE + "</body>"))
    profile = tempfile.mkdtemp(dir=work)
    result = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + profile, "--dump-dom", "file://" + measured_page],
                            capture_output=True, text=True, timeout=120)
    dom = result.stdout
    start = dom.find('<pre id="measured">')
    expect(start >= 0, "the browser gave no measurements (status %d):\n%s" % (result.returncode, result.stderr[-2000:]))
    data = html.unescape(dom[start + len('<pre id="measured">'):dom.index("</pre>", start)])
    boxes = json.loads(data)
    expect(len(boxes) >= 6, "too few HUD blocks measured: %d" % len(boxes))
    checked = 0
    for box in boxes:
        w, h, x, y = box["frame"]["width"], box["frame"]["height"], box["x"], box["y"]
        where = "%s's HUD text at %s,%s" % (box["player"], x, y)
        expect(near(w, FRAME_W) and near(h, FRAME_H), "the frame is %sx%s, not 4:3 640x480" % (w, h))
        expect(box["color"] == "rgb(%s)" % box["rgb"].replace(",", ", "), where + " drawn in " + box["color"])
        if x == -1.0:
            for line in box["lines"]:
                if line["width"] > 0:
                    expect(near((line["left"] + line["right"]) / 2, w / 2), where + ": a line is not centred: %s" % line)
        elif x < 0:
            expect(near(box["right"], (1 + x) * w), where + ": right edge at %s" % box["right"])
        else:
            expect(near(box["left"], x * w), where + ": left edge at %s" % box["left"])
        if y == -1.0:
            expect(near((box["top"] + box["bottom"]) / 2, h / 2), where + ": not centred down: %s" % box)
        elif y < 0:
            expect(near(box["bottom"], (1 + y) * h), where + ": bottom edge at %s" % box["bottom"])
        else:
            expect(near(box["top"], y * h), where + ": top edge at %s" % box["top"])
        checked += 1
    print("%d HUD blocks drawn where their messages put them" % checked)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    sim, plugin, scenario = sys.argv[1:4]
    browser_check = "--browser" in sys.argv[4:]
    browser = find_browser() if browser_check else None
    if browser_check and not browser:
        print("no headless browser (chromium) on this machine: skipped")
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        page_path = os.path.join(work, "screens.html")
        run_sim(sim, plugin, scenario, page_path)
        with open(page_path, encoding="utf-8") as f:
            page_text = f.read()
        check_structure(page_text)
        if browser_check:
            check_in_browser(browser, page_text, work)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
