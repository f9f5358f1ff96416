#!/usr/bin/env python3
"""Runs trilab-cli study --format json and validates its output against the schema, then
checks that a document missing a field or with a negative count is refused, so that the
schema cannot pass everything. Usage: StudySchema.py path/to/trilab-cli path/to/study.schema.json"""
import copy
import json
import subprocess
import sys

import jsonschema  # Debian's python3-jsonschema, installed by dev.sh

cli, schema_path = sys.argv[1], sys.argv[2]
with open(schema_path) as f:
    schema = json.load(f)
validator_class = jsonschema.validators.validator_for(schema)
validator_class.check_schema(schema)
validator = validator_class(schema)

runs = [
    # Every method, as study runs by default.
    ["--cases", "30", "--timed-cases", "4", "--repetitions", "2", "--seed", "3"],
    # A class and a peer whose library may throw, a single method, one thread.
    ["--cases", "10", "--timed-cases", "2", "--repetitions", "1", "--classes", "degenerate",
     "--methods", "boost-within", "--threads", "1"],
]
failures = 0
for args in runs:
    run = subprocess.run([cli, "study", *args, "--format", "json"], capture_output=True, text=True)
    if run.returncode != 0 or run.stderr:
        print(f"FAIL {args}: status {run.returncode}, stderr: {run.stderr}")
        failures += 1
        continue
    document = json.loads(run.stdout)
    errors = sorted(validator.iter_errors(document), key=str)
    for error in errors:
        print(f"FAIL {args}: {error.json_path}: {error.message}")
    failures += len(errors)

    # A run of every method (the first) shows each family, input and boundary rule of the
    # table: the schema's lists are those, no fewer and no more.
    if args is runs[0]:
        for key in ("family", "input", "boundary_rule"):
            shown = {row[key] for block in document["classes"] for row in block["methods"] if key in row}
            listed = set(schema["$defs"]["row"]["properties"][key]["enum"])
            if shown != listed:
                print(f"FAIL the schema's {key} lists {sorted(listed)}, the methods have {sorted(shown)}")
                failures += 1

    # Every class times the loop alone beside its methods: a time, and no counts.
    for block in document["classes"]:
        loops = [row for row in block["methods"] if row["method"] == "loop"]
        if len(loops) != 1 or "samples_ns" not in loops[0]:
            print(f"FAIL {args}: {block['class']} has no timed loop row")
            failures += 1
    counted_loop = copy.deepcopy(document)
    for block in counted_loop["classes"]:
        for row in block["methods"]:
            if row["method"] == "loop":
                row["right"] = 0

    broken = copy.deepcopy(document)
    del broken["seed"]
    negative = copy.deepcopy(document)
    negative["classes"][0]["methods"][0]["right"] = -1
    no_x87 = copy.deepcopy(document)
    del no_x87["environment"]["x87"]
    zero_sample = copy.deepcopy(document)
    timed = [row for block in document["classes"] for row in block["methods"] if "samples_ns" in row]
    if not timed:
        print(f"FAIL {args}: no row carries samples_ns")
        failures += 1
    for block in zero_sample["classes"]:
        for row in block["methods"]:
            if "samples_ns" in row:
                row["samples_ns"][0] = 0
    for name, bad in (("missing seed", broken), ("negative count", negative),
                      ("environment without x87", no_x87), ("zero sample", zero_sample),
                      ("loop row with counts", counted_loop)):
        if validator.is_valid(bad):
            print(f"FAIL {args}: the schema accepts a document with a {name}")
            failures += 1

print(f"{len(runs)} runs validated, {failures} failures")
sys.exit(1 if failures else 0)
