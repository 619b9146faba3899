#!/usr/bin/env python3
"""The level schema says what the game does: every shipped and example level validates, and every
level the game refuses for its shape (tests/data/level_shape_refusals.json, which the game's own
test holds to its refusals) is refused by the schema too."""
import glob
import json
import pathlib
import sys

import jsonschema

source = pathlib.Path(sys.argv[1])
schema = json.loads((source / "docs" / "level.schema.json").read_text())
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
faults = []
levels = sorted(glob.glob(str(source / "levels" / "*" / "*.json"))) + sorted(
    glob.glob(str(source / "docs" / "example-pack" / "*" / "*.json")))
if not levels:
    faults.append("no shipped level found")
for path in levels:
    for error in validator.iter_errors(json.loads(pathlib.Path(path).read_text())):
        faults.append(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
for case in json.loads((source / "tests" / "data" / "level_shape_refusals.json").read_text()):
    if validator.is_valid(case["level"]):
        faults.append(f"the schema takes what the game refuses ({case['refusal']}): {json.dumps(case['level'])}")
print("\n".join(faults) if faults else f"{len(levels)} levels valid; every refused shape refused")
sys.exit(1 if faults else 0)
