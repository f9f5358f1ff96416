#!/usr/bin/env python3
"""Runs the commands of the README's console examples and puts their output in place.

    tools/readme-examples.py --cli build/cli/trilab-cli README.md      rewrite every example
    tools/readme-examples.py --cli build/cli/trilab-cli --check README.md

Each ```console block is a list of commands ("$ " lines) with the output each printed; a line
"..." in an output stands for any lines (an excerpt, which rewriting keeps as it is). Rewriting
runs them all, one after the other on this machine (so that the figures are of one time and one
load), in a scratch folder where `docs/` is the repository's, and stamps the README's
<!-- figures --> line with the date, the CPU share and the build. --check runs only the blocks
whose output holds still (not marked with <!-- example varies --> above them) and fails where
an output differs from the README's, so that an example cannot go stale unnoticed.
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


def blocks(lines):
    """(start, end, varies) of each console block: the lines strictly inside its fences."""
    i = 0
    while i < len(lines):
        if lines[i].strip() == FENCE:
            end = i + 1
            while end < len(lines) and lines[end].strip() != "```":
                end += 1
            varies = i > 0 and lines[i - 1].strip().startswith(VARIES)
            yield i + 1, end, varies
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


def stamp(cli):
    study = json.loads(subprocess.run([cli, "study", "--cases", "200", "--timed-cases", "64", "--classes", "pixel",
                                       "--methods", "area", "--format", "json"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout)
    e = study["environment"]
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    commit = e["trilab"]["commit"] or "no commit"
    return (f"<!-- figures --> The examples' output was taken by `tools/readme-examples.py` on {when}, on "
            f"{e['cpu']['model']} ({e['cpu']['logical_cores']} cores), trilab {e['trilab']['version']} "
            f"({commit}), {e['compiler']['build_type']}; a short study's timing thread had "
            f"{round(e['cpu_share'] * 100)} % of a CPU.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", required=True, help="the trilab-cli to run")
    parser.add_argument("--check", action="store_true", help="compare the outputs that hold still")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    repo = pathlib.Path(__file__).resolve().parent.parent
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as scratch:
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        os.symlink(cli, os.path.join(bin_dir, "trilab-cli"))
        work = os.path.join(scratch, "work")
        os.mkdir(work)
        # Rewriting puts the pictures the examples draw where the README shows them; checking
        # leaves the repository alone.
        if args.check:
            os.mkdir(os.path.join(work, "docs"))
        else:
            os.symlink(repo / "docs", os.path.join(work, "docs"))
        for name in args.files:
            path = pathlib.Path(name)
            lines = path.read_text().split("\n")
            out = list(lines)
            for start, end, varies in reversed(list(blocks(lines))):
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
            if not args.check:
                figures = [i for i, line in enumerate(out) if line.startswith("<!-- figures -->")]
                for i in figures:
                    out[i] = stamp(cli)
                path.write_text("\n".join(out))
    if args.check:
        print(f"{checked - failures} passed, {failures} failed")
        return 1 if failures else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
