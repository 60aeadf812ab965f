#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The records library's JSON lines end to end, with the real plovix-cli: lines written by
Python's json module (escaped or raw UTF-8, a byte-order mark, a blank line, unknown fields,
null for an optional field, a claimed proof) are imported, exported, and every exported line
reads with Python's json module as strict UTF-8, each text as it went in.

Usage: records_round_trip_test.py PLOVIX_CLI WORK_DIR
"""
import json
import os
import shutil
import subprocess
import sys

CLI, WORK_DIR = sys.argv[1:3]
shutil.rmtree(WORK_DIR, ignore_errors=True)
os.makedirs(WORK_DIR)
LIBRARY = "--records=" + os.path.join(WORK_DIR, "r.sqlite")
failures = []


def run(args, expect=0):
    done = subprocess.run([CLI] + args, capture_output=True, timeout=300)
    if done.returncode != expect:
        raise SystemExit(f"plovix-cli {' '.join(args)}: status {done.returncode}, not {expect}\n"
                         f"{done.stderr.decode(errors='replace')}")
    return done.stdout, done.stderr.decode("utf-8")


# The texts, each a source of its own position.
TEXTS = ["caf\u00e9", "two\nlines", "snow \u2603", "face \U0001F600", "tab\there",
         "quote \" back \\ slash /", "a\u0000b", "\u2028\u0085\x7f \ufeff", "\u00e9\n\u2603"]
swept, _ = run(["sweep", f"--random={len(TEXTS)}", "--seed=5", "--width=4", "--threads=1",
                "--no-records"])
originals = [json.loads(line) for line in swept.decode("utf-8").splitlines()]
if len(originals) != len(TEXTS):
    raise SystemExit(f"sweep printed {len(originals)} lines, not {len(TEXTS)}")

rows = []
for number, (doc, text) in enumerate(zip(originals, TEXTS)):
    doc = dict(doc, source=text, proven_shortest=True, options=None,
               extra={"nested": [1, {"deep": None}]})
    doc["clicks"] = [dict(m, click=f"{m['col']:X},{m['row']:X}") for m in doc["clicks"]]
    # Half as Python writes by default (\u escapes), half as raw UTF-8; the fields reversed.
    if number % 2:
        doc = dict(reversed(list(doc.items())))
    rows.append(json.dumps(doc, ensure_ascii=number % 2 == 0))
data = ("\ufeff" + rows[0] + "\n\n" + "\n".join(rows[1:]) + "\n").encode("utf-8")
with open(os.path.join(WORK_DIR, "in.jsonl"), "wb") as f:
    f.write(data)
_, err = run(["records", "import", os.path.join(WORK_DIR, "in.jsonl"), LIBRARY])
n = len(TEXTS) + 1
if f"import: {n} lines read, {len(TEXTS)} improved the library, 0 refused, 1 blank" not in err:
    failures.append(f"import: {err}")

exported, _ = run(["records", "export", LIBRARY])
got = {}
for number, line in enumerate(exported.split(b"\n")[:-1], 1):
    try:
        doc = json.loads(line.decode("utf-8", errors="strict"))
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        failures.append(f"export line {number}: {e}: {line!r}")
        continue
    got[doc["board_code"]] = doc
    if doc["proven_shortest"]:
        failures.append(f"export line {number}: an imported proof was believed")
for doc, text in zip(originals, TEXTS):
    back = got.get(doc["board_code"])
    if back is None:
        failures.append(f"{text!r}: not exported")
    elif back["source"] != text or back["clicks"] != doc["clicks"]:
        failures.append(f"{text!r}: exported as {back['source']!r}")

# A second import of the export changes nothing and refuses nothing.
with open(os.path.join(WORK_DIR, "export.jsonl"), "wb") as f:
    f.write(exported)
_, err = run(["records", "import", os.path.join(WORK_DIR, "export.jsonl"), LIBRARY])
if f"import: {len(TEXTS)} lines read, 0 improved the library, 0 refused, 0 blank" not in err:
    failures.append(f"import of the export: {err}")

# Refusals name the line and the column; a missing file says why.
bad = (rows[0] + "\n" + '{"sequence": "caf\u00e9\udce9"}').encode("utf-8", "surrogateescape")
with open(os.path.join(WORK_DIR, "bad.jsonl"), "wb") as f:
    f.write(bad)
_, err = run(["records", "import", os.path.join(WORK_DIR, "bad.jsonl"), LIBRARY], expect=2)
if "bad.jsonl' line 2, column 19: not UTF-8: the byte \\xE9\n" not in err:
    failures.append(f"a byte that is not UTF-8: {err}")
missing = os.path.join(WORK_DIR, "nothere.jsonl")
_, err = run(["records", "import", missing, LIBRARY], expect=2)
if err != f"plovix-cli: cannot read '{missing}': No such file or directory\n":
    failures.append(f"a missing file: {err!r}")

for failure in failures:
    print(failure)
print(f"records round trip: {len(failures)} failures")
sys.exit(1 if failures else 0)
