#!/usr/bin/env python3
"""Validates velmaris-cli's JSON outputs against the published schema.

usage: check_json_schema.py SCHEMA FOLDER
FOLDER holds N.json (one document) or N.jsonl (one document per line) and N.args (the command
line that printed it). Prints each output that does not match, and exits 1 if any.
"""
import json
import pathlib
import sys

import jsonschema


def main():
    schema = json.loads(pathlib.Path(sys.argv[1]).read_text())
    validator = jsonschema.Draft202012Validator(schema)
    failed = 0
    for path in sorted(pathlib.Path(sys.argv[2]).glob("*.json*")):
        text = path.read_text(encoding="utf-8", errors="replace")
        documents = text.splitlines() if path.suffix == ".jsonl" else [text]
        args = path.with_suffix(".args").read_text(encoding="utf-8", errors="replace")
        for document in documents:
            try:
                error = jsonschema.exceptions.best_match(validator.iter_errors(json.loads(document)))
            except json.JSONDecodeError as decode_error:
                print(f"velmaris-cli {args}: not JSON: {decode_error}")
                failed += 1
                continue
            if error is not None:
                where = "/".join(str(p) for p in error.absolute_path)
                print(f"velmaris-cli {args}: at /{where}: {error.message[:300]}")
                failed += 1
    if failed:
        print(f"{failed} output(s) do not match docs/velmaris-cli.schema.json: a field added or changed "
              "must be described there")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
