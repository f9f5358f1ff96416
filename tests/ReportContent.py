#!/usr/bin/python3
"""What trilab-cli report's page holds, checked on the real program:
- the page is the same for any --threads once the parts marked as varying (times, the
  machine's state, the command line) are left out;
- the command line it shows, run by the shell, writes the same page again (here to a path with
  a space and a quote in it);
- every method asked for is in every chart and map, in order, and no other;
- the counts in its tables are study's own for the same options;
- nothing in it points outside the file;
- "-o -" writes the same page to standard output and nothing else.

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
CLASSES = ["pixel", "near-edge", "degenerate"]
OPTIONS = ["--cases", "300", "--timed-cases", "4", "--repetitions", "2", "--seed", "7",
           "--methods", ",".join(METHODS), "--classes", ",".join(CLASSES)]
TRIANGLE = ["--triangle", "10", "10", "200", "10", "100", "150"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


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
            check(f"report {threads}.html" in run.stdout and " bytes, 3 classes x 6 methods" in run.stdout,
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
