#!/usr/bin/python3
"""What trilab-cli report's page holds, checked on the real program:
- the page is the same for any --threads once the parts marked as varying (times, the
  machine's state, the command line) are left out;
- the command line it shows, run by the shell, writes the same page again (here to a path with
  a space and a quote in it);
- every method asked for is in every chart and map, in order, and no other;
- the counts in its tables are study's own for the same options;
- nothing in it points outside the file;
- "-o -" writes the same page to standard output and nothing else;
- each wrong-answer chart's label and the table's "right" share divide by one denominator, all
  the class's points, which the chart's axis names, each bar adds up to its label's share, and
  "judged" is all but the errors and input rounding;
- the summary's answer is the method of least median in the class's table (never the loop) of
  those study counts right at every point, with its time; a method of lesser median is named
  beside it with the share it does not get right; its never-wrong methods are study's, and its
  grid is the tables' "right" shares;
- the page's wording follows --methods and --classes, and the CPU share reads as a percentage.

Usage: ReportContent.py TRILAB_CLI
"""

import html
import json
import os
import re
import subprocess
import sys
import tempfile

VARIES = re.compile(r"<!--varies-->.*?<!--/varies-->", re.S)
METHODS = ["area", "sides", "lines", "exact", "cgal", "boost-within"]
CLASSES = ["pixel", "near-edge", "vertex", "degenerate"]
OPTIONS = ["--cases", "300", "--timed-cases", "4", "--repetitions", "2", "--seed", "7",
           "--methods", ",".join(METHODS), "--classes", ",".join(CLASSES)]
TRIANGLE = ["--triangle", "10", "10", "200", "10", "100", "150"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def percent(part, whole):
    """The page's share: never 0% or 100% unless exactly, else two decimals within them."""
    if whole == 0:
        return "-"
    if part == 0:
        return "0%"
    if part == whole:
        return "100%"
    return f"{min(max(100.0 * part / whole, 0.01), 99.99):.2f}%"


def ns(value):
    """Nanoseconds as the page writes them: one decimal below 100, none above."""
    return f"{value:.1f}" if value < 100 else f"{value:.0f}"


def table_rows(page, cls):
    """{method: {count key: text}} and {method: full median} of the class's table."""
    table = re.search(r'<table class="counts" data-class="' + re.escape(cls) + r'">(.*?)</table>', page, re.S)
    rows, medians = {}, {}
    if not table:
        return rows, medians
    for method, cells in re.findall(r'<tr data-method="([^"]+)"[^>]*>(.*?)</tr>', table.group(1)):
        rows[method] = dict(re.findall(r'data-count="([a-z_]+)">([^<]*)<', cells))
        median = re.search(r'data-median="([^"]+)"', cells)
        if median:
            medians[method] = float(median.group(1))
    return rows, medians


KINDS = ["rounding", "boundary_misses", "division_by_zero", "invalid_operation", "library_error"]


def check_one_denominator(page):
    """The wrong-answer charts' labels against the tables' counts, under all the points."""
    for match in re.finditer(r'<figure class="chart wrong" data-class="([^"]+)">(<svg.*?</svg>)', page, re.S):
        cls, svg = match.group(1), match.group(2)
        rows, _ = table_rows(page, cls)
        labels = dict(re.findall(r">([a-z][a-z0-9-]*) ([0-9.]+%)</text>", svg))
        check(set(labels) == set(METHODS), f"{cls}: the chart labels {sorted(labels)}")
        for method in METHODS:
            cells = rows.get(method)
            if not cells or method not in labels:
                check(False, f"{cls}/{method}: no table row or no chart label")
                continue
            points = int(cells["points"])
            moved = 0 if cells["input_rounding"] == "-" else int(cells["input_rounding"])
            not_right = sum(int(cells[k]) for k in KINDS) + moved
            check(labels[method] == percent(not_right, points),
                  f"{cls}/{method}: the chart says {labels[method]} not right, the table's counts "
                  f"{percent(not_right, points)} of {points}")
            check(cells["right_share"] == percent(points - not_right, points),
                  f"{cls}/{method}: the table says {cells['right_share']} right, its counts "
                  f"{percent(points - not_right, points)}")
            errors = sum(int(cells[k]) for k in KINDS[2:])
            check(cells.get("judged") == str(points - errors - moved),
                  f"{cls}/{method}: the table says {cells.get('judged')} judged, its counts "
                  f"{points - errors - moved}: all but the errors and input rounding")
        points = {rows[m]["points"] for m in METHODS if m in rows}
        check(len(points) == 1 and f"share of all {points.pop() if points else '?'} points" in svg,
              f"{cls}: the chart's axis names the denominator, all the class's points")


def check_bars(page):
    """Each wrong-answer bar's segments add up to its label's share, read on the chart's axis."""
    translate = r'transform="matrix\(1,0,0,1,([-0-9.]+),([-0-9.]+)\)"'
    for match in re.finditer(r'<figure class="chart wrong" data-class="([^"]+)">(<svg.*?</svg>)', page, re.S):
        cls, svg = match.group(1), match.group(2)
        # The axis: the longest horizontal line of the axis colour, and its largest tick label.
        lines = [tuple(map(float, re.findall(r"[-0-9.]+", p))) for p in
                 re.findall(r'stroke="#808080"[^>]*>\s*<polyline fill="none" points="([^"]+)"', svg)]
        lines = [l for l in lines if len(l) == 4 and l[1] == l[3]]
        texts = [(float(x), float(y), t) for x, y, t in
                 re.findall(translate + r'\s*>\s*<text[^>]*>([^<]*)</text>', svg)]
        ticks = [float(t) for _, _, t in texts if re.fullmatch(r"[0-9.]+", t)]
        labels = [(y, t.rsplit(" ", 1)) for _, y, t in texts if re.fullmatch(r"[a-z][a-z0-9-]* [0-9.]+%", t)]
        if not lines or not ticks or not labels:
            check(False, f"{cls}: the wrong-answer chart's axis, ticks or labels not found")
            continue
        left, top, right, _ = max(lines, key=lambda l: l[2] - l[0])
        scale = max(ticks) / (right - left) # percent per unit of width
        # The bars: filled rectangles above the axis; a method's segments share its row's top.
        rows = {}
        for fill, dx, dy, x, y, w, h in re.findall(
                r'<g fill="(#[0-9a-f]{6})"[^>]*' + translate + r'\s*>\s*<rect x="([-0-9.]+)" y="([-0-9.]+)" '
                r'width="([-0-9.]+)" height="([-0-9.]+)"/>', svg):
            row_top = float(dy) + float(y)
            if fill == "#ffffff" or row_top >= top:
                continue
            rows[round(row_top)] = rows.get(round(row_top), 0.0) + float(w)
        for label_top, (method, share) in labels:
            # A label stands beside its bar; a method with no bar is one that is always right.
            near = [top_ for top_ in rows if abs(top_ - label_top) < 8]
            drawn = sum(rows[t] for t in near) * scale
            said = float(share.rstrip("%"))
            check(abs(drawn - said) <= 0.02 + 0.001 * said,
                  f"{cls}/{method}: the bar adds up to {drawn:.3f}%, its label says {share}")
        check(len(rows) == sum(1 for _, (_, share) in labels if share != "0%"),
              f"{cls}: {len(rows)} bars for the labels {[l for _, l in labels]}")


def check_summary(page, study):
    """The summary's answers against the page's tables and study's counts."""
    summary = re.search(r'<section id="summary">(.*?)</section>', page, re.S)
    check(summary is not None, "the page has a summary")
    if not summary:
        return
    check(page.index('<section id="summary">') < page.index('<section id="study">'), "the summary comes first")
    body = summary.group(1)
    by_class = {b["class"]: b for b in study["classes"]}
    rows = re.findall(r'<tr data-class="([^"]+)">(.*?)</tr>', body, re.S)
    check([cls for cls, _ in rows] == CLASSES, f"the summary's classes: {[cls for cls, _ in rows]}")
    for cls, row in rows:
        _, medians = table_rows(page, cls)
        timed = {m: medians[m] for m in METHODS if m in medians}
        check("loop" in medians and len(timed) == len(METHODS), f"{cls}: every row's median is in the table")
        counts = {r["method"]: r for r in by_class[cls]["methods"] if r["method"] != "loop"}
        counted = [m for m, r in counts.items() if r["right"] == r["points"]]
        # The first answer: the fastest of the methods never wrong, with its time.
        quickest = lambda methods: min(methods, key=lambda m: (timed[m], METHODS.index(m))) if methods else None
        answer = quickest([m for m in timed if m in counted])
        shown = re.search(r'data-fastest-never-wrong="([^"]*)">([^<]*)</td>', row)
        check(shown is not None and shown.group(1) == (answer or ""),
              f"{cls}: the summary answers {shown and shown.group(1)}, the fastest never wrong by the "
              f"table's medians is {answer}")
        if shown and answer:
            check(shown.group(2) == f"{answer}, {ns(timed[answer])} ns",
                  f"{cls}: the answer reads {shown.group(2)!r}")
        # Beside it, a faster method, which is then wrong, with the share it does not get right.
        fastest = quickest(list(timed))
        faster = fastest if fastest != answer and (answer is None or timed[fastest] < timed[answer]) else None
        beside = re.search(r'data-faster-but-wrong="([^"]*)">([^<]*)</td>', row)
        check((beside.group(1) if beside else "") == (faster or ""),
              f"{cls}: the summary names {beside and beside.group(1)} as faster but wrong, the medians {faster}")
        if beside and faster:
            c = counts[faster]
            want = f"{faster}, {ns(timed[faster])} ns, wrong on {percent(c['points'] - c['right'], c['points'])}"
            check(beside.group(2) == want, f"{cls}: {beside.group(2)!r}, want {want!r}")
        never = re.search(r'data-never-wrong="([^"]*)"', row)
        check(never is not None and never.group(1).split() == counted,
              f"{cls}: never wrong on the page {never and never.group(1)}, in study's counts {counted}")
        # What the cell says, as a list or as "all but" the rest, names the same methods.
        shown = re.search(r'data-never-wrong="[^"]*">([^<]*)</td>', row)
        text = shown.group(1) if shown else ""
        methods = [r["method"] for r in by_class[cls]["methods"] if r["method"] != "loop"]
        said = (methods if text == "all" else [] if text == "none" else
                [m for m in methods if m not in text[len("all but "):].split(", ")] if text.startswith("all but ")
                else text.split(", "))
        check(said == counted, f"{cls}: the summary's cell {text!r} says never wrong {said}, study {counted}")
    # The grid: the share right of every method in every class, the tables' own.
    grid = re.search(r'<table class="grid">(.*?)</table>', body, re.S)
    check(grid is not None, "the summary has its grid")
    if grid:
        cells = re.findall(r'<tr data-method="([^"]+)">(.*?)</tr>', grid.group(1), re.S)
        check([m for m, _ in cells] == METHODS, f"the grid's methods: {[m for m, _ in cells]}")
        for method, row in cells:
            for cls, share in re.findall(r'data-class="([^"]+)">([^<]*)</td>', row):
                table, _ = table_rows(page, cls)
                check(share == table.get(method, {}).get("right_share"),
                      f"grid {method}/{cls}: {share}, the table {table.get(method, {}).get('right_share')}")
            check(len(re.findall(r"<td", row)) == len(CLASSES), f"grid {method}: a cell a class")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "it's a folder")
        os.mkdir(folder)
        pages = {}
        for threads in ("1", "2"):
            path = os.path.join(folder, f"report {threads}.html")
            run = subprocess.run([cli, "report", "-o", path, "--threads", threads] + TRIANGLE + OPTIONS,
                                 capture_output=True, text=True)
            check(run.returncode == 0 and run.stderr == "", f"--threads {threads}: {run.returncode} {run.stderr}")
            holds = f" bytes, {len(CLASSES)} classes x {len(METHODS)} methods"
            check(f"report {threads}.html" in run.stdout and holds in run.stdout,
                  f"the summary names the file and what it holds: {run.stdout!r}")
            pages[threads] = read(path)
        first = pages["1"]
        check(VARIES.sub("", first) == VARIES.sub("", pages["2"]),
              "the page differs between --threads 1 and 2 outside the parts marked as varying")
        check(len(VARIES.findall(first)) > 0, "the page marks what varies")

        # The command line, as the shell reads it, writes the same page again.
        command = re.search(r"<pre><code>(.*?)</code></pre>", first, re.S)
        check(command is not None, "the page shows its command line")
        if command:
            line = html.unescape(command.group(1))
            check("--threads 1" in line and "--seed 7" in line, f"the command line is in full: {line}")
            path = os.path.join(folder, "report 1.html")
            os.rename(path, path + ".before")
            run = subprocess.run(["bash", "-c", line], capture_output=True, text=True,
                                 env=dict(os.environ, PATH=os.path.dirname(os.path.abspath(cli)) + os.pathsep +
                                          os.environ["PATH"]))
            check(run.returncode == 0, f"the command line fails: {run.stderr}")
            check(os.path.exists(path), f"the command line does not write {path}")
            if os.path.exists(path):
                check(VARIES.sub("", read(path)) == VARIES.sub("", first), "the command line writes another page")

        # Every method in every chart and map, in order, and no other.
        # A speed chart's label is the name, a wrong-answer chart's the name and the share wrong.
        names = re.compile(r">([a-z][a-z0-9-]*)(?: \(not timed\)| [0-9.]+%)?</text>")
        for kind in ("speed", "wrong"):
            charts = re.findall(r'<figure class="chart ' + kind + r'" data-class="([^"]+)"><svg.*?</svg>', first, re.S)
            check(len(charts) == len(CLASSES), f"{len(charts)} {kind} charts for {len(CLASSES)} classes")
            for match in re.finditer(r'<figure class="chart ' + kind + r'" data-class="([^"]+)">(<svg.*?</svg>)',
                                     first, re.S):
                # The axis lists them bottom to top; a method's name is the whole text of its label.
                labels = [n for n in names.findall(match.group(2))
                          if n in ("area", "sides", "vector", "lines", "exact", "cgal", "geos", "boost-covered-by",
                                   "boost-within", "double")]
                check(labels == METHODS[::-1], f"{kind} chart of {match.group(1)}: {labels}")
        maps = re.findall(r'<figure class="map chart" data-method="([^"]+)">', first)
        check(maps == METHODS, f"the maps are {maps}")
        classes = re.findall(r'<table class="counts" data-class="([^"]+)">', first)
        check(classes == CLASSES, f"the tables are of {classes}")

        # The tables' counts are study's.
        study = subprocess.run([cli, "study", "--format", "json"] + OPTIONS, capture_output=True, text=True)
        check(study.returncode == 0, f"study fails: {study.stderr}")
        fields = {"rounding": "rounding", "boundary_misses": "boundary_misses", "division_by_zero": "division_by_zero",
                  "invalid_operation": "invalid_operation", "library_error": "library_error", "points": "points"}
        for block in json.loads(study.stdout)["classes"]:
            table = re.search(r'<table class="counts" data-class="' + block["class"] + r'">(.*?)</table>', first, re.S)
            check(table is not None, f"no table for {block['class']}")
            if not table:
                continue
            for row in block["methods"]:
                if row["method"] == "loop":  # a time and no counts
                    continue
                cells = re.search(r'<tr data-method="' + re.escape(row["method"]) + r'">(.*?)</tr>', table.group(1))
                check(cells is not None, f"{block['class']}: no row for {row['method']}")
                if not cells:
                    continue
                shown = dict(re.findall(r'data-count="([a-z_]+)">([^<]*)<', cells.group(1)))
                for field, key in fields.items():
                    check(shown.get(field) == str(row[key]),
                          f"{block['class']}/{row['method']} {field}: {shown.get(field)} on the page, "
                          f"{row[key]} in study")
                rounding = str(row["input_rounding"]) if row["input"] == "float" else "-"
                check(shown.get("input_rounding") == rounding, f"{block['class']}/{row['method']} input rounding")
        check(any(r.get("division_by_zero", 0) + r.get("invalid_operation", 0) > 0
                  for b in json.loads(study.stdout)["classes"] for r in b["methods"]), "the options give errors to count")

        check_one_denominator(first)
        check_bars(first)
        check_summary(first, json.loads(study.stdout))
        counts = json.loads(study.stdout)["classes"]
        check(any(r["method"] != "loop" and r["right"] == r["points"] for b in counts for r in b["methods"]) and
              any(r["method"] != "loop" and r["right"] < r["points"] for b in counts for r in b["methods"]),
              "the options give methods never wrong and methods wrong")

        # The wording is of what was asked for: a choice is never called "every".
        intro = re.search(r"<h1>.*?</h1>\s*<p>(.*?)</p>", first, re.S)
        check(intro is not None and "every" not in intro.group(1).lower() and
              intro.group(1).startswith(f"{len(METHODS)} methods: " + ", ".join(METHODS) +
                                        f" on {len(CLASSES)} classes of input: " + ", ".join(CLASSES)),
              f"the opening names the methods and classes chosen: {intro and intro.group(1)}")
        share = re.search(r'<th scope="row">cpu_share</th><td>([^<]*)</td>', first)
        check(share is not None and re.fullmatch(r"[0-9]{1,3}\.[0-9]%", share.group(1)) is not None,
              f"the CPU share reads as a percentage: {share and share.group(1)}")

        # Nothing points outside the file.
        outside = re.search(r"https?:|//[a-z]|\b(src|href)=\"(?!data:|#)", re.sub(r'"data:[^"]*"', '"data:"', first))
        check(outside is None, f"the page refers to something outside itself: {outside}")

        # "-o -": the page alone on standard output.
        run = subprocess.run([cli, "report", "-o", "-", "--threads", "1"] + TRIANGLE + OPTIONS, capture_output=True)
        check(run.returncode == 0 and run.stderr == b"", f"-o -: {run.returncode} {run.stderr}")
        out = run.stdout.decode("utf-8")
        check(out.startswith("<!DOCTYPE html>") and out.endswith("</html>\n"), "-o - writes the page alone")
        check(VARIES.sub("", out) == VARIES.sub("", first), "-o - writes another page")

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
