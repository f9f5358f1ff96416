#!/usr/bin/env python3
"""Runs the commands of the README's console examples and puts their output in place.

    tools/readme-examples.py --cli build/cli/trilab-cli README.md      rewrite every example
    tools/readme-examples.py --cli build/cli/trilab-cli --check README.md
    tools/readme-examples.py --figures README.md        fill the prose's figures, running nothing

Each ```console block is a list of commands ("$ " lines) with the output each printed; a line
"..." in an output stands for any lines (an excerpt, which rewriting keeps as it is). Rewriting
runs them all, one after the other on this machine (so that the figures are of one time and one
load), in a scratch folder where `docs/` is the repository's, and stamps the README's
<!-- figures --> line with the date, the CPU share and the build. --check runs only the blocks
whose output holds still (not marked with <!-- example varies --> above them) and fails where
an output differs from the README's, so that an example cannot go stale unnoticed.

A figure of speed in the prose is taken from an example's output, never typed:

    <!-- example varies: times (figures: study) -->     names the console block below it
    <!-- fig study pixel/exact -->25.6<!-- /fig -->     the median ns of row exact under class pixel
    <!-- fig bench exact / cgal -->0.89<!-- /fig -->    the ratio of two rows' medians
    <!-- fig machine -->AMD EPYC ...<!-- /fig -->       the machine the examples were taken on

Rewriting fills each figure from the output it has just taken (a ratio keeps the decimals it
has; --figures fills them from the outputs the file shows and the machine its stamp names);
--check checks each against the output the file shows and the machine against its
<!-- figures --> line, and fails on a figure in nanoseconds that the prose states outside
such a marker.
"""
import argparse
import datetime
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FENCE = "```console"
VARIES = "<!-- example varies"
NAMED = re.compile(r"\(figures: ([\w-]+)\)")
# A marker quoted in a code span (`<!-- fig ... -->`, in docs that describe them) is text, not a figure.
FIGURE = re.compile(r"(?<!`)<!-- fig ([^>]*?) -->(.*?)<!-- /fig -->", re.S)
# A time in nanoseconds in prose: "9.1 ns", "25.6 against 48.3 ns".
NANOSECONDS = re.compile(r"\d(?:[\d.]*) ?ns\b|\btimes (?:faster|slower|as much)\b")


def blocks(lines):
    """(start, end, varies, name) of each console block: the lines strictly inside its fences."""
    i = 0
    while i < len(lines):
        if lines[i].strip() == FENCE:
            end = i + 1
            while end < len(lines) and lines[end].strip() != "```":
                end += 1
            varies = i > 0 and lines[i - 1].strip().startswith(VARIES)
            named = NAMED.search(lines[i - 1]) if i > 0 else None
            yield i + 1, end, varies, named.group(1) if named else None
            i = end
        i += 1


def commands(body):
    """[(command, [output lines])] of a block's lines."""
    result = []
    for line in body:
        if line.startswith("$ "):
            result.append((line[2:], []))
        elif result:
            result[-1][1].append(line)
    return result


def matches(got, shown):
    """Whether the output shown is the output got, where a line "..." stands for any lines."""
    if "..." not in shown:
        return got == shown
    pattern = []
    for line in shown:
        pattern.append("(?:.*\n)*?" if line == "..." else re.escape(line + "\n"))
    return re.fullmatch("".join(pattern) + ("(?:.*\n)*" if shown[-1] == "..." else ""),
                        "".join(g + "\n" for g in got)) is not None


def run(command, folder, cli_dir):
    env = dict(os.environ, PATH=cli_dir + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
    done = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if done.returncode != 0:
        raise SystemExit(f"readme-examples: '{command}' exited with {done.returncode}")
    return done.stdout.rstrip("\n").split("\n") if done.stdout else []


def environment(cli):
    study = json.loads(subprocess.run([cli, "study", "--cases", "200", "--timed-cases", "64", "--classes", "pixel",
                                       "--methods", "area", "--format", "json"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout)
    return study["environment"]


def machine(e):
    """The machine as the prose names it: the CPU's name, its cpuid numbers and its cores."""
    cpu = e["cpu"]
    text = cpu["model"] or "an unknown CPU"
    if cpu.get("family") is not None and cpu.get("model_number") is not None and cpu.get("stepping") is not None:
        text += f" (family {cpu['family']}, model {cpu['model_number']}, stepping {cpu['stepping']})"
    cores = f"{cpu['cores']} cores, " if cpu.get("cores") else ""
    return text + f", {cores}{cpu['logical_cores']} logical cores"


def stamp(e):
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    commit = e["trilab"]["commit"] or "no commit"
    return (f"<!-- figures --> The examples' output was taken by `tools/readme-examples.py` on {when}, on "
            f"{machine(e)}, trilab {e['trilab']['version']} "
            f"({commit}), {e['compiler']['build_type']}; a short study's timing thread had "
            f"{round(e['cpu_share'] * 100)} % of a CPU.")


def median_cell(output, row):
    """The median time of `row` ("method" or "class/method") in a table of bench or study."""
    section, _, method = row.rpartition("/")
    start = 0
    if section:
        start = next((i for i, line in enumerate(output) if line.startswith(section + ": ")), None)
        if start is None:
            raise KeyError(f"no class {section}")
    header = next((i for i in range(start, len(output)) if output[i].startswith("method ")), None)
    if header is None:
        raise KeyError("no table")
    found = re.search(r"median ns|\bns\b", output[header])
    if not found:
        raise KeyError("no ns column")
    for line in output[header + 1:]:
        if line.startswith("method ") or not line.strip():
            break
        if line.split()[0].rstrip("*") == method:
            for cell in re.finditer(r"\S+", line):
                if cell.end() == found.end():
                    return cell.group()
            raise KeyError(f"no time in {line!r}")
    raise KeyError(f"no row {row}")


def figure(marker, outputs, here):
    """The text of the figure that `marker` asks for, from the named blocks' outputs; `here` is the
    text it has now, whose decimals a ratio keeps."""
    name, _, expression = marker.partition(" ")
    if name not in outputs:
        raise KeyError(f"no example named {name}")
    parts = [p.strip() for p in expression.split(" / ")]
    if len(parts) == 1:
        return median_cell(outputs[name], parts[0])
    ratio = float(median_cell(outputs[name], parts[0])) / float(median_cell(outputs[name], parts[1]))
    decimals = len(here.partition(".")[2]) if "." in here else 2
    return f"{ratio:.{decimals}f}"


def prose_figures(lines, outputs, machine_text, fill):
    """Fills (or, with fill False, checks) every figure of the prose; returns the lines and the
    problems found."""
    text = "\n".join(lines)
    problems = []

    def one(match):
        marker, here = match.group(1).strip(), match.group(2)
        try:
            wanted = machine_text if marker == "machine" else figure(marker, outputs, here)
        except (KeyError, ValueError) as error:
            problems.append(f"figure '{marker}': {error}")
            return match.group(0)
        if wanted is None:
            return match.group(0)
        if not fill and wanted != here:
            problems.append(f"figure '{marker}' says {here}, its example {wanted}")
        return f"<!-- fig {marker} -->{wanted}<!-- /fig -->"

    text = FIGURE.sub(one, text)
    # Any other time in nanoseconds, or speed ratio in words, outside the examples is a figure
    # no script took.
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.strip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        for found in NANOSECONDS.finditer(FIGURE.sub("", line)):
            problems.append(f"line {number}: '{found.group()}' is not taken from an example")
    return text.split("\n"), problems


def stamped_machine(lines):
    """The machine a file's <!-- figures --> line names, or None."""
    for line in lines:
        if line.startswith("<!-- figures -->"):
            found = re.search(r" UTC, on (.*), trilab ", line)
            return found.group(1) if found else None
    return None


def shown_outputs(lines):
    return {block: [line for _, got in commands(lines[start:end]) for line in got]
            for start, end, _, block in blocks(lines) if block}


def fill_figures(files):
    failures = 0
    for name in files:
        path = pathlib.Path(name)
        lines = path.read_text().split("\n")
        filled, problems = prose_figures(lines, shown_outputs(lines), stamped_machine(lines), fill=True)
        for problem in problems:
            failures += 1
            print(f"{name}: {problem}")
        path.write_text("\n".join(filled))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", help="the trilab-cli to run (not with --figures)")
    parser.add_argument("--check", action="store_true", help="compare the outputs that hold still")
    parser.add_argument("--figures", action="store_true",
                        help="only fill the prose's figures from the outputs shown, running nothing")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.figures:
        return fill_figures(args.files)
    if not args.cli:
        parser.error("--cli is required, but with --figures")
    cli = os.path.abspath(args.cli)
    repo = pathlib.Path(__file__).resolve().parent.parent
    failures = 0
    checked = 0
    prose_failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        os.symlink(cli, os.path.join(bin_dir, "trilab-cli"))
        work = os.path.join(scratch, "work")
        os.mkdir(work)
        # Rewriting puts the pictures the examples draw where the README shows them; checking
        # leaves the repository alone, and reads only the sample files the examples take.
        if args.check:
            os.mkdir(os.path.join(work, "docs"))
            # The files the examples read are the repository's; they write nothing there.
            os.symlink(repo / "docs" / "examples", os.path.join(work, "docs", "examples"))
        else:
            os.symlink(repo / "docs", os.path.join(work, "docs"))
        e = None if args.check else environment(cli)
        for name in args.files:
            path = pathlib.Path(name)
            lines = path.read_text().split("\n")
            out = list(lines)
            outputs = shown_outputs(lines)  # each named block's output, as shown or as just taken
            for start, end, varies, block in reversed(list(blocks(lines))):
                if args.check and varies:
                    continue
                if not commands(lines[start:end]):
                    continue  # no command: a text shown as it is, such as what the window copies
                rewritten = []
                for command, output in commands(lines[start:end]):
                    got = run(command, work, bin_dir)
                    if "..." in output and not args.check:
                        got = output  # a chosen excerpt: kept, and checked with --check
                    if args.check:
                        checked += 1
                        if not matches(got, output):
                            failures += 1
                            print(f"{name}:{start}: '{command}' prints another output than the README shows:")
                            print("\n".join("  + " + g for g in got[:12]))
                    rewritten += ["$ " + command] + got
                out[start:end] = rewritten
                if block:
                    outputs[block] = [line for line in rewritten if not line.startswith("$ ")]
            stamps = [i for i, line in enumerate(out) if line.startswith("<!-- figures -->")]
            if args.check:
                machine_text = stamped_machine(lines)  # the figures' machine is the stamp's
            else:
                machine_text = machine(e)
                for i in stamps:
                    out[i] = stamp(e)
            # Checking reads the file as it is; rewriting fills what it has just taken.
            filled, problems = prose_figures(lines if args.check else out, outputs, machine_text,
                                             fill=not args.check)
            if not args.check:
                out = filled
            for problem in problems:
                prose_failures += 1
                print(f"{name}: {problem}")
            if not args.check:
                path.write_text("\n".join(out))
    if args.check:
        print(f"{checked - failures} passed, {failures} failed; {prose_failures} figures of the prose wrong")
        return 1 if failures or prose_failures else 0
    return 1 if prose_failures else 0


if __name__ == "__main__":
    sys.exit(main())
