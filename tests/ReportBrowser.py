#!/usr/bin/python3
"""trilab-cli report, opened in Debian's headless chromium and driven through the DevTools
protocol: the page loads without a console error, nothing is requested beyond the file itself
and its data: URLs, the summary (a row a class, a grid of every method by class) is drawn
within the first 900 pixels, every chart and map is drawn (its pixels are not all background),
at 1366 pixels wide nothing scrolls sideways, and printed it has no dark background, splits no
chart across pages and keeps each heading with what follows it.

Usage: ReportBrowser.py TRILAB_CLI [--screenshot OUT.png | --page REPORT.html]
With --screenshot it writes the first screen at 1366x768 of a report at the defaults (the
README's picture) instead of checking; with --page it checks that page instead of a new one. Exits 77 (skipped) only when chromium is missing.
"""

import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
WIDTH, HEIGHT = 1366, 768


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def decode_png(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG, as chromium writes them."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unexpected PNG format: depth {depth}, colour {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Browser:
    """One headless chromium with one page, spoken to through the DevTools protocol."""

    def __init__(self, chromium, profile):
        import websocket  # python3-websocket

        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-port=0", f"--user-data-dir={profile}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            port_file = os.path.join(profile, "DevToolsActivePort")
            deadline = time.monotonic() + 60
            while not (os.path.exists(port_file) and len(open(port_file).read().split()) >= 2):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("chromium did not open its DevTools port")
                time.sleep(0.1)
            port, path = open(port_file).read().split()[:2]
            self.socket = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=60)
            self.next_id = 0
            self.events = []
            target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and getattr(self, "session", None):
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_for(self, event, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(e["method"] == event for e in self.events):
                return
            reply = json.loads(self.socket.recv())
            if "method" in reply:
                self.events.append(reply)
        raise RuntimeError(f"no {event} within {seconds} s")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"]["value"]

    def open(self, url):
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(f"{domain}.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        self.call("Page.navigate", {"url": url})
        self.wait_for("Page.loadEventFired")
        # Anything the page logs just after the load still counts.
        self.evaluate("new Promise(r => setTimeout(r, 300))")

    def screenshot(self, clip=None, scale=1):
        params = {"format": "png", "captureBeyondViewport": clip is not None}
        if clip:
            params["clip"] = dict(clip, scale=scale)
        return base64.b64decode(self.call("Page.captureScreenshot", params)["data"])

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def drawn_share(png):
    """The share of the pixels that are clearly not the white background."""
    width, height, rows = decode_png(png)
    drawn = sum(1 for row in rows for (r, g, b) in row if 765 - (r + g + b) > 60)
    return drawn / float(width * height)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    cli = sys.argv[1]
    screenshot_out = sys.argv[3] if len(sys.argv) >= 4 and sys.argv[2] == "--screenshot" else None
    given_page = os.path.abspath(sys.argv[3]) if len(sys.argv) >= 4 and sys.argv[2] == "--page" else None
    chromium = find_chromium()
    if not chromium:
        print("skipped: chromium is not installed (apt-get install chromium)")
        return SKIP

    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)
            print("FAIL", message)

    with tempfile.TemporaryDirectory() as work:
        page = given_page or os.path.join(work, "report.html")
        # Small counts: the page is the same shape at any.
        options = [] if screenshot_out else ["--cases", "400", "--timed-cases", "8", "--repetitions", "3"]
        if not given_page:
            subprocess.run([cli, "report", "-o", page] + options, check=True, stdout=subprocess.DEVNULL)
        browser = Browser(chromium, os.path.join(work, "profile"))
        try:
            browser.open("file://" + page)
            if screenshot_out:
                with open(screenshot_out, "wb") as out:
                    out.write(browser.screenshot())
                return 0

            for event in browser.events:
                method, params = event["method"], event.get("params", {})
                if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
                    check(False, f"console {params['type']}: {params.get('args')}")
                elif method == "Runtime.exceptionThrown":
                    check(False, f"exception: {params.get('exceptionDetails')}")
                elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                    check(False, f"log {params['entry']['level']}: {params['entry'].get('text')}")
                elif method == "Network.requestWillBeSent":
                    url = params["request"]["url"]
                    check(url == "file://" + page or url.startswith("data:"), f"a request left the file: {url}")

            check(browser.evaluate("document.title").startswith("trilab report"), "the page has its title")
            scroll_width = browser.evaluate("document.documentElement.scrollWidth")
            check(scroll_width <= WIDTH, f"the page is {scroll_width} pixels wide at {WIDTH}: it scrolls sideways")
            charts = browser.evaluate("""[...document.querySelectorAll('.chart')].map(e => {
                const r = e.getBoundingClientRect();
                return {kind: e.className, name: e.dataset.class || e.dataset.method,
                        x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
            })""")
            # The summary answers on the first screen: both its tables, whole, within 900 pixels.
            summary = browser.evaluate("""[...document.querySelectorAll('#summary table')].map(e => {
                const r = e.getBoundingClientRect();
                return {kind: e.className, rows: e.tBodies[0].rows.length,
                        columns: e.tHead.rows[0].cells.length,
                        x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
            })""")
            check([t["kind"] for t in summary] == ["summary", "grid"], f"the summary's tables: {summary}")
            # A busy machine's run says so above the summary (the times are then the ratios' only):
            # that note's lines come on top of the 900.
            busy = browser.evaluate("""[...document.querySelectorAll('main > p.note')]
                .filter(e => e.compareDocumentPosition(document.getElementById('summary'))
                             & Node.DOCUMENT_POSITION_FOLLOWING)
                .reduce((sum, e) => sum + e.getBoundingClientRect().height, 0)""")
            for table in summary:
                label = f"summary's {table['kind']}"
                check(table["y"] + table["height"] - busy <= 900,
                      f"{label} ends {table['y'] + table['height']:.0f} pixels down, below the first 900"
                      + (f" and the busy machine's note of {busy:.0f}" if busy else ""))
                check(table["x"] >= 0 and table["x"] + table["width"] <= WIDTH, f"{label} leaves the page sideways")
                if table["width"] >= 1 and table["height"] >= 1:
                    clip = {k: table[k] for k in ("x", "y", "width", "height")}
                    share = drawn_share(browser.screenshot(clip, scale=0.5))
                    check(share >= 0.02, f"{label}: {share:.1%} of its pixels drawn")
            shape = {t["kind"]: t for t in summary}
            check(shape.get("summary", {}).get("rows") == 14, f"the summary has a row a class: {shape.get('summary')}")
            check(shape.get("grid", {}).get("rows") == 11 and shape.get("grid", {}).get("columns") == 15,
                  f"the grid is every method by every class: {shape.get('grid')}")

            kinds = [c["kind"] for c in charts]
            # 14 classes a speed and a wrong-answer chart each, a map per method.
            check(kinds.count("chart speed") == 14, f"14 speed charts, not {kinds.count('chart speed')}")
            check(kinds.count("chart wrong") == 14, f"14 wrong-answer charts, not {kinds.count('chart wrong')}")
            check(kinds.count("map chart") == 11, f"11 maps, not {kinds.count('map chart')}")
            for chart in charts:
                label = f"{chart['kind']} {chart['name']}"
                check(chart["width"] >= 200 and chart["height"] >= 150,
                      f"{label} is {chart['width']}x{chart['height']} pixels")
                check(chart["x"] >= 0 and chart["x"] + chart["width"] <= WIDTH, f"{label} leaves the page sideways")
                if chart["width"] < 1 or chart["height"] < 1:
                    continue
                clip = {k: chart[k] for k in ("x", "y", "width", "height")}
                # At half size: as telling, and four times fewer pixels to decode here.
                share = drawn_share(browser.screenshot(clip, scale=0.5))
                # A chart's axes, text and marks, or a map's colours: a blank area has none.
                least = 0.10 if chart["kind"] == "map chart" else 0.02
                check(share >= least, f"{label}: {share:.1%} of its pixels drawn (at least {least:.0%})")

            # Printed: no dark background but the legend's colour keys, and no chart, map or
            # class of input split across pages.
            browser.call("Emulation.setEmulatedMedia", {"media": "print"})
            dark = browser.evaluate("""[...document.querySelectorAll('*')].filter(e => {
                if (e.classList.contains('swatch')) return false;
                const m = getComputedStyle(e).backgroundColor.match(/rgba?\\((\\d+), (\\d+), (\\d+)(?:, ([\\d.]+))?\\)/);
                return m && (m[4] === undefined || +m[4] > 0) && +m[1] + +m[2] + +m[3] < 600;
            }).map(e => e.tagName + '.' + e.className)""")
            check(dark == [], f"printed with dark backgrounds: {dark}")
            split = browser.evaluate("""[...document.querySelectorAll('.chart, .class-block, table, .keep')]
                .filter(e => getComputedStyle(e).breakInside !== 'avoid').map(e => e.tagName + '.' + e.className)""")
            check(split == [], f"may be split across pages: {split}")
            # A heading is not left at the foot of a page: it keeps with what follows, and each
            # section's heading shares an unbreakable box with its opening text.
            loose = browser.evaluate("""[...document.querySelectorAll('h1, h2, h3')].filter(h =>
                getComputedStyle(h).breakAfter !== 'avoid' ||
                !(h.closest('.keep, #summary, .class-block') || h.nextElementSibling === null))
                .map(h => h.textContent)""")
            check(loose == [], f"headings that may be parted from their content in print: {loose}")
        finally:
            browser.close()

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
